// SPDX-License-Identifier: GPL-3.0-or-later
// What each command is: one row per command with its menu, label, mnemonic, separator, whether it
// needs data and whether it changes them, the name the terminal front end knows it by,
// what its dialogs ask, the checks made before it runs, and its handler. The GUI builds
// its menus from this table, the CLI takes its command names from it and the command loop
// dispatches through it. The numeric codes (kept by menus, scripts and saved sessions)
// are written here only, one per row.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tallix::app {

class CommandContext;

// Every command, menus' and windows'. A command in two menus has one value per menu.
enum class Command {
  OpenVerdane,
  OpenMark,
  AppendVerdane,
  VerifyVerdane,
  VerifyMark,
  WriteVerdane,
  WriteRelease,
  WriteKorvo,
  WriteMark,
  WriteMArray,
  ImportTable,
  ImportRecords,
  Exit,
  Undo,
  Redo,
  Clean,
  SuppressFirstCapture,
  ReverseTime,
  OneStratum,
  RecodeStrata,
  SplitTrapDep,
  AgeTrapDep,
  Group,
  Ungroup,
  CohortFiles,
  ExtractGroups,
  PoolGroups,
  SuppressGroups,
  MArray,
  Test3SR,
  Test3SM,
  Test2CT,
  Test2CL,
  SumTests,
  Chat,
  BootstrapChat,
  TestWbwa,
  Test3G,
  Test3GTransience,
  Test3GNext,
  TestM,
  TestMImmediate,
  TestMLater,
  LrtJmvAs,
  SumMultisite,
  ChatMultisite,
  BootstrapChatMultisite,
  Logbook,
  Help,
  // Posted by windows rather than menus.
  SummaryHelp,         // the summary panel's own Help button
  ChangeOutputDevice,  // the OUTPUT pop-up changed
  ResultsClosed,       // the results window was closed
};

// The memory and time a command would take on the data held, estimated before it starts
// (preconditions.hpp).
struct WorkSize;
using WorkEstimate = WorkSize (*)(const CommandContext&);

// What a command does; it reads and changes the program state in its context and talks to
// the user through context.ui. It sets context.display or leaves it as the previous
// command left it.
using Handler = void (*)(CommandContext&);

// What a command is to the front ends and to the scripts of a session, beside its work.
enum class Role {
  Works,        // reads, changes or lists the data held: a session script runs it again
  Opens,        // opens or imports a data set in place of the one held
  WritesData,   // writes the data set held whole to a file the program opens again (Verdane,
                // MARK): the desktop program then names that file
  WritesFiles,  // writes other files of the user's: a session script keeps it as a comment
  Window,       // the front end's own (Exit, Help, the OUTPUT device, the results window
                // closed): a session script keeps it as a comment
};

// A row. Written with designated initializers: a row names the command, its code and its
// handler, and whatever else is not the default (a command of no menu, without a letter,
// that needs no data, changes nothing, adds no counts, whose work grows no faster than the
// data, that works on the data held).
//
// The mnemonic is a lower-case letter of the label, which the entry shows underlined and
// which chooses it (Alt+letter for a button, the letter in an open menu). No two entries
// of a menu have the same one; the first word of the label that starts with it carries
// it, else its first place. The front end's own entries of a menu take other letters, so
// that what a user has learned stays where it is.
struct CommandInfo {
  Command command;
  int code;                         // the number menus, scripts and saved sessions know it by
  std::string_view menu = {};       // top menu label; empty for the buttons and the windows' commands
  std::string_view label = {};      // entry label as the menu toolkit takes it ("&&" is one "&")
  char mnemonic = 0;                // the letter its menu entry or button underlines; 0: none
  bool separator = false;           // a separator line above the entry
  bool needs_data = false;          // disabled until the first successful Open
  bool changes_data = false;        // rewrites the data set (a transformation, Append): Undo takes
                                    // it back, and the data are unwritten until a Write
  bool tests_captures = false;      // a test of fit: refused on data that hold no capture
  bool sums_counts = false;         // adds counts up in double precision (the m-array, the tests,
                                    // the Korvo and m-array files): refused on counts beyond 2^53
  std::string_view cli_name = {};   // name in tallix-cli; empty for the windows' commands
  std::string_view answers = {};    // what the command's dialogs ask, in order (for --help)
  Handler handler;                  // nullptr for Exit, which the command loop does itself
  WorkEstimate estimate = nullptr;  // its memory and time, where they grow faster than the data
  Role role = Role::Works;
};

// Every command, in menu order (menus in their order, then the two buttons, then the
// commands posted by windows).
const std::vector<CommandInfo>& command_table();

// The top menus in order; a whole menu but FILE is disabled until the first Open.
const std::vector<std::string_view>& menu_titles();

// The row of a command.
const CommandInfo& find_command(Command command);
// Looks a command up by its code or by its CLI name; nullptr when there is none. A
// command that sits in two menus has one row per menu, each with its own code and the
// same CLI name and handler; the name finds the first row.
const CommandInfo* find_command_code(int code);
const CommandInfo* find_command(std::string_view cli_name);

// The code of a command, and the command of a code (nothing for a code no row has).
int code_of(Command command);
std::optional<Command> command_of_code(int code);

}  // namespace tallix::app
