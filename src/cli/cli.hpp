// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal front end: runs commands of the command loop from the command line or a
// script. Listings go to standard output, each after a line "#### <title>"; message boxes
// to standard error as "<caption>: <text>"; console diagnostics to standard error.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tallix::cli {

// Exit statuses.
inline constexpr int k_exit_ok = 0;
inline constexpr int k_exit_error_box = 1;  // some command ended on a "TALLIX ERROR" message
inline constexpr int k_exit_usage = 2;      // usage error or unknown command

// What standard output carries: the listings (text, each after "#### <title>"), or the
// results of the whole session as one JSON document or one CSV table, written at the end.
enum class Format { Text, Json, Csv };

// One line of a script: a command name (or code) and the answers of its dialogs.
struct ScriptLine {
  int line_number = 0;
  std::vector<std::string> words;
};

// Splits a script into lines of words: blanks separate words, double quotes keep blanks
// inside one word, "#" outside quotes starts a comment. Empty lines are dropped.
std::vector<ScriptLine> parse_script(std::istream& in);

// Runs tallix-cli with its arguments.
int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tallix::cli
