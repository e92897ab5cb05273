// SPDX-License-Identifier: GPL-3.0-or-later
// What each command is: menu, label, code, separator, whether it needs data, and the
// name the terminal front end knows it by. The GUI builds its menus from this table and
// the CLI takes its command names from it.
#pragma once

#include <string_view>
#include <vector>

namespace tallix::app {

struct CommandInfo {
  int code;
  std::string_view menu;       // top menu label; empty for the buttons (Log-book, Help)
  std::string_view label;      // entry label as the menu toolkit takes it ("&&" is one "&")
  bool separator;              // a separator line above the entry
  bool needs_data;             // disabled until the first successful Open
  std::string_view cli_name;   // name in tallix-cli
  std::string_view answers;    // what the command's dialogs ask, in order (for --help)
};

// Every command, in menu order (menus in their order, then the two buttons).
const std::vector<CommandInfo>& command_table();

// The top menus in order; a whole menu but FILE is disabled until the first Open.
const std::vector<std::string_view>& menu_titles();

// Looks a command up by code or by CLI name; nullptr when there is none. A command that
// sits in two menus has one row per menu, each with its own code and the same CLI name
// and handler; the name finds the first row.
const CommandInfo* find_command(int code);
const CommandInfo* find_command(std::string_view cli_name);

// Codes posted by windows rather than menus.
inline constexpr int k_code_exit = 1;
inline constexpr int k_code_append = 112;
inline constexpr int k_code_import_table = 117;
inline constexpr int k_code_import_records = 118;
inline constexpr int k_code_undo = 50;
inline constexpr int k_code_redo = 51;
inline constexpr int k_code_results_closed = 1000;
inline constexpr int k_code_logbook = 1002;
inline constexpr int k_code_help = 1003;
inline constexpr int k_code_output_device = 1004;
inline constexpr int k_code_summary_help = 103;

}  // namespace tallix::app
