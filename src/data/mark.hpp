// SPDX-License-Identifier: GPL-3.0-or-later
// The MARK input file (".inp"): reading and line-by-line verification.
//
// A history line, after its leading blanks:  HISTORY c1 c2 ... ; anything
// where HISTORY is K one-character codes (0 = not caught, 1..9 = caught in that site, or
// A..Z = caught in the state of that letter, or "." = not sampled, read as 0), then
// one or more blanks, then the counts (one per group, negative = removed at the last
// capture, possibly followed by individual covariates), then ";". Text between "/*" and
// "*/" is a comment, possibly over several lines, and is removed before a line is read.
// The bytes are made text by decode_text first: byte-order marks and UTF-16 are handled,
// LF, CR LF and lone CR all end a line, binary content is refused. Spaces and tabs are
// blanks.
//
// A file writes its states either as digits or as letters (0 may go with both); the
// letters that occur are numbered 1, 2, ... in alphabetical order (a file with L, M and
// S has sites 1, 2 and 3).
//
// The first line that is not blank after comment removal must be a history line: it
// fixes K (its number of digits) and g0 (its number of values before the ";"). A later
// line is a history line when it holds a ";" and is longer than K characters; every other
// line (blank, comment, text without ";") is skipped.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"
#include "data/verify_report.hpp"

namespace tallix::data {

struct MarkFile {
  HistoryMatrix X;                 // n x K, one row per history line, in file order
  CountMatrix counts;              // n x g0: group counts, possibly followed by covariates
  Index g0 = 0;                    // values per history line
  // The first value of each of the g0 columns that is not a count of animals (not a whole
  // number, or beyond what 64 bits hold exactly): a covariate column has one on nearly
  // every line. row < 0 when every value of the column is a count; counts holds 0 there.
  struct NotACount {
    Index row = -1;
    Index line = 0;
    std::string reason;
  };
  std::vector<NotACount> not_a_count;
  std::vector<Index> line_of_row;  // 1-based file line of each row (for messages)
  // States written as letters: the letters that occur, in alphabetical order; letter
  // letters[s - 1] was read as site s. Empty when the states are digits.
  std::string letters;
  Index unsampled = 0;  // entries "." (occasion not sampled), read as 0 (not caught)

  Index n() const { return X.rows(); }
  Index K() const { return X.cols(); }
};

// The message that says which letter became which site: " States written as letters
// were read as sites: A = 1, B = 2, C = 3". Precondition: letters is not empty.
std::string letters_message(const std::string& letters);

// The warning about entries ".": " 12 entries '.' (occasion not sampled) were read as
// not seen: the tests assume that every occasion was sampled". Precondition: count > 0.
std::string unsampled_message(Index count);

// Reads a MARK file. Counts and covariates are read as decimal numbers; the first value
// of a line is a group count whatever the number of covariates and must be a count: a
// whole number kept exactly in 64 bits (written with a point or an exponent, below 2^53
// in magnitude); whether the other group columns are is checked by mark_group_counts,
// once the number of covariates is known.
//
// Fails with a message naming the line (" Error on the line :<n>, <reason>") when the
// file cannot be read or is not text, holds no history (" FILE is empty"), when its first
// line is not a history line (history not all codes, no ";", no value before the ";"),
// when a later history line has a character that is not a code among its first K, more
// than K codes, letters where an earlier line has site numbers 1-9 or the reverse, a
// value that is not a number, or not g0 values, when the first value of a line is not a
// count, or when a comment is never closed. Time and memory are linear in the file size.
Expected<MarkFile> read_mark(const std::filesystem::path& path);

// The same, from the text of a file.
Expected<MarkFile> parse_mark(std::string_view text);

// The group counts once the last `covariates` columns are dropped: the first
// g = g0 - covariates columns of f.counts (n x g).
//
// Fails when covariates is not in 0..g0-1, or when a kept value is not a count (message
// naming the first such value's line and group).
Expected<CountMatrix> mark_group_counts(const MarkFile& f, Index covariates);

// Checks a MARK file line by line without loading it. Every line that is not taken as a
// history line gives the warning " Ligne incomplete :" followed by its line number; the
// first line that the reader would refuse stops the check with the reader's message,
// word for word (" Error on the line :<n>, <reason>"; for a comment never closed, the
// line where it opens). Line numbers count every line of the file from 1. A file with no
// history gives the error " FILE is empty"; a file that cannot be read or is not text
// gives the reader's message. The report is ok exactly when read_mark succeeds.
//
// Open's warning about entries "." (unsampled_message) is given too. Values after the
// first that are not whole numbers can only be covariates: the check passes with one
// more warning, " The value <v> on the line :<n> (value <c>) is not a
// count of animals: Open must be told of at least <g0 - c + 1> covariate column(s)",
// for the leftmost such value of the file.
VerifyReport verify_mark(const std::filesystem::path& path);

// The same, on the text of a file.
VerifyReport verify_mark_text(std::string_view text);

}  // namespace tallix::data
