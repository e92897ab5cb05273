// SPDX-License-Identifier: GPL-3.0-or-later
// The machine-readable forms of a session's results: one JSON document, or one tidy CSV
// table. Both are written from the result model alone, so their numbers are the numbers of
// the listings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "results/result.hpp"

namespace tallix::results {

// Version of the JSON document's layout; raised when a key changes meaning or goes away.
inline constexpr int k_schema_version = 1;

// The data set a session ends with, as the data summary shows it.
struct DataSummary {
  std::string name;       // base name of the data file
  std::string kind;       // "Verdane" or "Mark"
  long long occasions = 0;
  long long groups = 0;
  long long sites = 0;
  bool grouped = false;
};

// Why a session ended with a non-zero exit status, for scripts that read the document
// rather than standard error.
struct SessionError {
  std::string kind;     // "usage" (a usage error or an unknown command), "data" (the data
                        // file gave no history) or "command" (a "TALLIX ERROR" message)
  std::string message;  // the text written to standard error, without the program's name
  int exit_status = 0;  // the exit status of the run
};

// What a session hands to the exports: the data, the log-book and every command's result
// in the order run, and what went wrong, if anything.
struct Session {
  std::string program;    // e.g. "tallix-cli 2.0.0"
  DataSummary data;
  Lines logbook;
  std::vector<CommandResult> commands;
  std::optional<SessionError> error;
};

// The JSON document (UTF-8, one object, ending with a line feed). Numbers that are NaN or
// infinite are written as null; degrees of freedom and ranks that are whole numbers are
// written as integers.
std::string json_document(const Session& session);

// The CSV table: a header line, then one row per group x test x component and one per
// test-level statistic (sums, directional statistics, c-hat), each naming its command and
// data file, lines ended by CR LF and fields quoted by RFC 4180. Numbers are written with
// 17 significant digits (whole numbers without a decimal point); an empty field is a
// value that does not exist or is not a number.
std::string csv_table(const std::vector<CommandResult>& commands);

// The columns of the CSV table, in order.
const std::vector<std::string>& csv_columns();

// One field quoted as RFC 4180 asks: in double quotes, inner quotes doubled, when it holds
// a comma, a double quote, a CR or a LF; as it is otherwise.
std::string csv_field(const std::string& text);

}  // namespace tallix::results
