// SPDX-License-Identifier: GPL-3.0-or-later
// Capture data kept as tables, as spreadsheets and R write them: a header row naming the
// columns, then one row per record, the fields separated by tabs, commas, semicolons or
// blanks (found from the header row), a field in double quotes when it holds the
// separator ("" inside quotes is one "). Two shapes are read:
//
//  - a table of histories: a column holding the capture history as text ("0110", or
//    letters for states, "." for an occasion not sampled, as in MARK), optionally a column
//    of counts (default 1 a row; negative = animals removed at their last capture) and a
//    column naming the group of each row; every other column is an individual covariate,
//    not read;
//  - capture records: one row per capture, with the animal, the occasion (a number from 1,
//    or a date with the dates of the occasions given) and optionally the site (or state)
//    and the group of the animal. Each animal becomes one history with count 1.
//
// A column without a name (the row names that R writes first) is passed over. The file
// is decoded as every data file is (decode_text).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"

namespace tallix::data {

// The fields of a table file.
struct TextTable {
  std::string separator;                       // "tabs", "commas", "semicolons" or "blanks"
  std::vector<std::string> header;             // column names, as written (quotes removed)
  std::vector<std::vector<std::string>> rows;  // one per non-blank line after the header,
                                               // each with as many fields as the header
  std::vector<Index> line_of_row;              // 1-based file line of each row
};

// Reads a table. The first line that is not blank is the header; lines holding only
// blanks are passed over. When every row has one field more than the header (R's
// write.table with row names), the first field of each row is a row name and gets an
// unnamed column. Fails with " Error on the line :<n>, ..." when a row has another number
// of fields than the header or a quote is never closed, and with " FILE is empty" when
// there is no header or no row.
Expected<TextTable> parse_text_table(std::string_view text);
Expected<TextTable> read_text_table(const std::filesystem::path& path);

// The column of `table` named `name` (compared without regard to case), -1 when none.
Index find_column(const TextTable& table, std::string_view name);

// The first column whose name is one of `names` (in the order given), "-" when none.
std::string guess_column(const TextTable& table, const std::vector<std::string_view>& names);

// What a table import makes: the data set's histories, counts, group names and state
// letters, and the lines that say what was read.
struct ImportedData {
  HistoryMatrix X;
  CountMatrix effX;
  std::vector<std::string> group_names;  // one per group, or empty when the groups are numbers
  std::string letters;                   // states written as letters, as MarkFile::letters
  std::vector<std::string> notes;        // what was read, one sentence each
};

// The columns of a table of histories; "-" (or empty) for a column that is not there.
struct HistoryColumns {
  std::string history = "ch";
  std::string count = "freq";
  std::string group = "-";
};

// Groups: the values of the group column, in increasing order when they are all whole
// numbers (their numbers become the group numbers' order, without names), otherwise in
// the order they first occur, each value naming its group. Without a group column there
// is one group.
//
// Fails naming the column or the row when a named column is missing, a history has
// another number of occasions than the first (the refusal says that a history column
// saved as numbers loses its leading zeros), holds a character that is not a digit, a
// capital letter or ".", mixes letters with site numbers 1-9, or a count is not a whole
// number.
Expected<ImportedData> import_histories(const TextTable& table, const HistoryColumns& columns);

// The columns of capture records, and how occasions are written.
struct RecordColumns {
  std::string animal = "id";
  std::string occasion = "occasion";
  std::string site = "-";
  std::string group = "-";
  // "-" (or empty) when occasions are numbers 1, 2, ...; with dates either the dates of
  // the occasions ("1981-06-01 1982-06-01 ..."), occasion k running from its date to the
  // next one's (the last for as long as the one before it), or the first date and an
  // equal interval ("1981-06-01 every 365 days"), occasion k running from
  // first + (k - 1) * interval for one interval. Dates are written YYYY-MM-DD (or with
  // "/"); the number of occasions is the number of dates, else the last occasion that
  // holds a capture.
  std::string occasions = "-";
};

// Builds one history per animal (in the order animals first occur) from one row per
// capture. Sites: whole numbers from 1 as they are; otherwise the values, in
// alphabetical order, are sites 1, 2, ... (single capital letters are kept as the
// data set's state letters). Without a site column every capture is in site 1.
//
// The notes give the number of animals, of captures and of occasions, and the rows that
// repeat a capture (same animal, same occasion, same site), which count once. Fails when
// an animal is caught in two sites at one occasion, or is given two groups (naming the
// rows), when an occasion is not a whole number from 1 or a date that the occasions
// cover, or when a named column is missing.
Expected<ImportedData> import_records(const TextTable& table, const RecordColumns& columns);

}  // namespace tallix::data
