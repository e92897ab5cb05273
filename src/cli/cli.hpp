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
// Stopped by a signal: 128 + its number (130 for SIGINT, 143 for SIGTERM).
inline constexpr int k_exit_signal_base = 128;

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
//  - Every command runs under a stop flag that SIGINT and SIGTERM raise once
//    install_signal_handlers() was called: the command is abandoned (its changes to the
//    data taken back, nothing shown, nothing written), no later command runs, no JSON or
//    CSV document is written, and the status is 128 + the signal's number. A second
//    signal ends the program at once.
//  - Standard output and standard error are flushed and checked after each command and
//    at the end: when a write failed, a "TALLIX ERROR" line says so on standard error
//    (when that still works), no later command runs and the status is 1.
int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

// Has SIGINT and SIGTERM raise the stop flag of run() (the first one; the second one of
// either kind ends the program).
void install_signal_handlers();

}  // namespace tallix::cli
