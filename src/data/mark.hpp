// SPDX-License-Identifier: GPL-3.0-or-later
// The MARK input file (".inp"): reading and line-by-line verification.
//
// The file is a series of statements, each ending at ";":  HISTORY v1 v2 ... ;
// over one line or several, several on a line if need be. HISTORY is K one-character
// codes side by side (0 = not caught, 1..9 = caught in that site, or A..Z = caught in the
// state of that letter, or "." = not sampled, read as 0); the values follow after blanks
// (the group counts, negative = removed at the last capture, possibly followed by
// individual covariates). Text between "/*" and "*/" is a comment, anywhere and over
// several lines; a comment may name groups as "glabel(2)=females". The bytes are made
// text by decode_text first: byte-order marks and UTF-16 are handled, LF, CR LF and lone
// CR all end a line, binary content is refused. Spaces and tabs are blanks.
//
// A file writes its states either as digits or as letters (0 may go with both); the
// letters that occur are numbered 1, 2, ... in alphabetical order (a file with L, M and
// S has sites 1, 2 and 3).
//
// The first statement fixes K (its number of codes) and g0 (its number of values). Every
// statement must be a history statement of that shape; a history written with blanks or
// commas between its occasions, values separated by commas, and text after the last ";"
// are refused with the reason.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"
#include "data/verify_report.hpp"

namespace tallix::data {

// The file line of each row that a reader returns, for messages. Nearly every file writes
// one statement a line, so the lines are held as runs of rows on consecutive lines: a new
// run only where a comment, a blank line or a statement over several lines or sharing a
// line breaks the sequence, instead of one number per row.
class RowLines {
 public:
  // Appends the line of the next row.
  void push_back(Index line) {
    if (m_runs.empty() || line != m_runs.back().line + (m_rows - m_runs.back().row)) {
      m_runs.push_back({m_rows, line});
    }
    ++m_rows;
  }
  std::size_t size() const { return static_cast<std::size_t>(m_rows); }
  // The line of row `row`; precondition: row < size().
  Index operator[](std::size_t row) const;
  // The line of every row, in row order.
  std::vector<Index> all() const;

 private:
  struct Run {
    Index row = 0;   // first row of the run
    Index line = 0;  // its line; row + k stands on line + k
  };
  std::vector<Run> m_runs;
  Index m_rows = 0;
};

struct MarkFile {
  HistoryMatrix X;                 // n x K, one row per history line, in file order
  CountMatrix counts;              // n x g0: group counts, possibly followed by covariates
  Index g0 = 0;                    // values per history line
  // The values that are not counts of animals (not whole numbers, or beyond what 64 bits
  // hold exactly), column by column in row order: counts holds 0 in their place. A
  // covariate column may have one on every line; a column of counts has none.
  struct NotACount {
    Index row = 0;
    double value = 0;
  };
  std::vector<std::vector<NotACount>> not_counts;  // g0 columns
  // Per column, why its first value that is not a count cannot be one ("the count 2.5 of
  // group 2 is not a whole number"); empty for a column of counts.
  std::vector<std::string> not_a_count_reason;
  RowLines line_of_row;  // 1-based file line of each row (for messages)
  // States written as letters: the letters that occur, in alphabetical order; letter
  // letters[s - 1] was read as site s. Empty when the states are digits.
  std::string letters;
  Index unsampled = 0;  // entries "." (occasion not sampled), read as 0 (not caught)
  // Names of the groups given by "glabel(j)=name" comments: entry j - 1 names group j
  // (empty when that group has none). Empty when the file names no group.
  std::vector<std::string> group_labels;

  Index n() const { return X.rows(); }
  Index K() const { return X.cols(); }
  // Value j of row i as a number, whether a count or not (a count beyond 2^53 rounded).
  double value(Index i, Index j) const;
  // Value j of row i as text: a count digit for digit, any other value as a number.
  std::string value_text(Index i, Index j) const;
};

// The message that says which letter became which site: " States written as letters
// were read as sites: A = 1, B = 2, C = 3". Precondition: letters is not empty.
std::string letters_message(const std::string& letters);

// The warning about entries ".": " 12 entries '.' (occasion not sampled) were read as
// not seen: the tests assume that every occasion was sampled". Precondition: count > 0.
std::string unsampled_message(Index count);

// Reads a MARK file (one row per history statement, in file order). Counts and
// covariates are read as decimal numbers; the first value of a statement is a group count
// whatever the number of covariates and must be a count: a whole number kept exactly in 64
// bits (written with a point or an exponent, below 2^53 in magnitude); whether the other
// group columns are is checked by mark_group_counts, once the number of covariates is
// known.
//
// Fails with a message naming the line where the statement begins (" Error on the line
// :<n>, <reason>") when the file cannot be read or is not text, holds no history
// (" FILE is empty"), when a statement is not a history followed by values (its first
// word not all codes, no value), when a later history has another number of codes than
// the first, letters where an earlier one has site numbers 1-9 or the reverse, a value
// that is not a number, or not g0 values, when occasions or values are separated by
// commas or occasions by blanks, when the first value of a statement is not a count, when
// text after the last ";" is not ended by one, or when a comment is never closed. Time
// and memory are linear in the file size.
Expected<MarkFile> read_mark(const std::filesystem::path& path);

// The same, from the text of a file.
Expected<MarkFile> parse_mark(std::string_view text);

// The group counts once the last `covariates` columns are dropped: the first
// g = g0 - covariates columns of f.counts (n x g).
//
// Fails when covariates is not in 0..g0-1, or when a kept value is not a count (message
// naming the first such value's line and group).
Expected<CountMatrix> mark_group_counts(const MarkFile& f, Index covariates);
// The same, taking f's counts without a copy when there is no covariate (f.counts is
// empty afterwards; the rest of f is left as it was).
Expected<CountMatrix> mark_group_counts(MarkFile&& f, Index covariates);

// The number of covariate columns that the values make plain: every column from the
// leftmost one (after the first, always a count) that holds a value which is not a whole
// number of animals. 0 when every value could be a count.
Index plain_covariates(const MarkFile& f);

// Why the columns that the layout takes as group counts (all but the last `covariates`)
// look like measurements rather than counts of animals, for the leftmost such column, if
// any: it holds a value that is not a whole number, or values above 1 where the first
// column holds one animal a line (only -1, 0 and 1), or values more than ten times above
// those of every other group column. The text ends by saying how many covariate columns
// would make it a covariate. Precondition: covariates in 0..g0-1.
std::optional<std::string> layout_warning(const MarkFile& f, Index covariates);

// Checks a MARK file without loading it, statement by statement: the first statement that
// the reader would refuse stops the check with the reader's message, word for word
// (" Error on the line :<n>, <reason>"; for a comment never closed, the line where it
// opens). Line numbers count every line of the file from 1. A file with no history gives
// the error " FILE is empty"; a file that cannot be read or is not text gives the
// reader's message. The report is ok exactly when read_mark succeeds.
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
