// SPDX-License-Identifier: GPL-3.0-or-later
// The Verdane capture-history file (".rh"): reading, splitting into histories and counts,
// and line-by-line verification.
//
// Layout of the file:
//   line 1        nh nc          number of history lines, number of values per line
//   line 2        $...           one word beginning with "$"
//   line 3        $...           one word (the writer writes "$")
//   lines 4..     nc integers per history: the K occasions (0 = not caught, s >= 1 =
//                 caught in site s), then one count per group (negative = removed at
//                 the last capture)
// The file does not state K; it is inferred from the columns and confirmed by the user.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"
#include "data/history_set.hpp"
#include "data/verify_report.hpp"

namespace tallix::data {

using IntTable = Eigen::Matrix<std::int64_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The content of a Verdane file before the history columns are told from the counts.
struct VerdaneTable {
  Index nh = 0;                    // history lines announced by the header (rows of table)
  Index nc = 0;                    // values per history line (columns of table), >= 1
  std::string noml, nomc;          // first words of lines 2 and 3 (empty when the line has none)
  IntTable table;                  // nh x nc, row i = the i-th history line's values
  std::vector<Index> line_of_row;  // 1-based file line where row i begins (for messages)
};

// Reads a Verdane file.
//
// The bytes are first made text by decode_text (byte-order marks, UTF-16, CR, LF and
// CR LF line ends; binary content refused). Line 1 must begin with the integers nh >= 0
// and nc >= 1 (anything after them on the line is ignored); the first words of lines 2
// and 3 become noml and nomc. From line 4 on, the file is a stream of blank-separated
// integers that fills the table row by row; values after the first nh x nc are ignored.
// nh == 0 gives an empty table (nothing to load).
//
// Fails, with a message " Error on the line :<file line>, <reason>", when the file cannot
// be read, is not text, holds only blanks (" FILE is empty"), has a malformed header, has
// a token that is not an integer or does not fit in 64 bits, or ends before nh x nc
// values. A header announcing more values than the file could hold fails at once, before
// anything is allocated.
Expected<VerdaneTable> read_verdane(const std::filesystem::path& path);

// The same, from the text of a file.
Expected<VerdaneTable> parse_verdane(std::string_view text);

// Number of occasions inferred from the table: start with K = nc; while column K holds a
// negative value or holds no zero at all, K = K - 1 (a count column normally has no zero
// and may hold negatives; an occasion column normally has zeros). Returns nc when every
// column looks like a count column (the user then corrects it), or when the table has no row.
Index infer_occasions(const VerdaneTable& t);

struct SplitTable {
  HistoryMatrix X;   // nh x K: table columns 1..K
  CountMatrix effX;  // nh x (nc - K): table columns K+1..nc; nh x 1 of ones when K == nc
};

// Splits the table into K occasion columns and the count columns after them.
//
// Fails (message naming the file line) when a history value is negative or above
// k_max_site, or a count is -2^63 (its magnitude has no 64-bit value), or when
// K is not in 1..nc or above k_max_occasions.
Expected<SplitTable> split_verdane(const VerdaneTable& t, Index K);

// Checks a Verdane file line by line without loading it, stopping at the first problem.
// Each error is one of the four messages below followed by the reason; where Open
// refuses the same thing, the reason is worded as Open words it and the line is the same:
//  - line 1 must hold exactly two numbers, integers nh >= 0 and nc >= 1, else
//    " Error at the beginning of the file, bad size. Line 1: <reason>";
//  - line 2 must begin with "$", and line 3 must be empty or hold a "$" somewhere, else
//    " Error at the beginning of the file, missing $. <which line>";
//  - every following line must hold exactly nc integers, else
//    " Error on the line :n (line <n + 3> of the file): <reason>" where n counts the
//    history lines (the line after line 3 is 1);
//  - the number of history lines must be nh, else
//    " End of file , number of lines is incorrect. <found> where the header announces <nh>".
// When every line is right, the table is split at the number of occasions that Open
// proposes (infer_occasions), and a value that Open would then refuse is reported as a
// history line error. Text that is not a file of text gives decode_text's message, a
// file that cannot be read the reader's message. Never warns.
VerifyReport verify_verdane(const std::filesystem::path& path);

// The same, on the text of a file.
VerifyReport verify_verdane_text(std::string_view text);

}  // namespace tallix::data
