// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the command loop asks of a user or shows to one. The Qt window and the
// terminal front end implement it; tests use a scripted implementation.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "data/history_set.hpp"
#include "data/mark.hpp"
#include "results/result.hpp"

namespace tallix::app {

// An open-file or save-file dialog.
struct FileRequest {
  std::string title;          // dialog title, exact
  std::string filter;         // "*.rh", "*.inp", "*.*", ...
  std::string start_dir;      // folder it opens in (maindir); empty: the current folder
  std::string proposed_name;  // save dialogs: the name proposed; may be empty
};

// An input dialog with one answer line per prompt.
struct InputRequest {
  std::string title;
  std::vector<std::string> prompts;
  std::vector<std::string> defaults;  // one per prompt
  std::string note;                   // one line saying what is asked; may be empty
  std::string refusal;                // why the previous answer was refused; empty at the first showing
};

// Thrown from a dialog by a front end that cannot ask again (a script): the command is
// abandoned where it stands, before it changes anything, and the loop shows what() in an
// error box.
class CommandAbandoned : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The title of the save dialog of the OUTPUT devices that write listings to files.
inline constexpr const char* k_device_file_title = "wanna stow the results? where? ";

// The OUTPUT device (the entries of its pop-up, in order): listings go to the screen
// only, also to a new file chosen for each listing, or also to one global file.
enum class OutputDevice { Screen = 1, SingleStepFile = 2, GlobalFile = 3 };

// Captions of message boxes.
enum class Caption { Error, Message, Warning, WarningUpper };

// "TALLIX ERROR", "TALLIX MESSAGE", "TALLIX Warning", "TALLIX WARNING".
const char* caption_text(Caption caption);

// The lines of the data summary and the entries of the group pop-up.
struct SummaryView {
  Lines lines;                             // the summary lines (summary_lines)
  std::vector<std::string> group_entries;  // "1", ..., "g", "all" (a named group: "1 males")
};

// The layout of the values after each history of a MARK file being opened: how many of
// the file's g0 values are group counts, how many individual covariates.
struct MarkLayoutRequest {
  const data::MarkFile& file;
  std::string file_name;         // the file's name, for the dialog
  Index default_covariates = 0;  // what the values make plain (data::plain_covariates)
};

class UiPort {
 public:
  virtual ~UiPort() = default;

  // File dialogs: the chosen path, or nothing when cancelled.
  virtual std::optional<std::string> open_file(const FileRequest& request) = 0;
  virtual std::optional<std::string> save_file(const FileRequest& request) = 0;

  // Input dialog: one answer per prompt, or nothing when cancelled. Waits for the user.
  virtual std::optional<std::vector<std::string>> input(const InputRequest& request) = 0;

  // A yes-or-no question that waits for the user (Discard the transformed data?): true
  // for yes. Front ends that cannot ask (scripts) go on, as by default.
  virtual bool confirm(const std::string& /*title*/, const std::string& /*question*/) { return true; }

  // The layout of a MARK file's values: the number of covariate columns (the last ones),
  // or nothing when cancelled. By default two input dialogs, the number of covariate
  // columns then the number of group columns (which must make up the values of a line
  // with them); the desktop program shows the file's first statements split by the
  // layout, with the total of each group.
  virtual std::optional<Index> mark_layout(const MarkLayoutRequest& request);

  // A warning given before data are loaded: true to load them all the same. By default a
  // "TALLIX WARNING" message box, and the load goes on; the desktop program asks.
  virtual bool warn_before_loading(const std::string& text) {
    message(Caption::WarningUpper, text);
    return true;
  }

  // Message box; never waits: the command goes on and the box stays until closed.
  virtual void message(Caption caption, const std::string& text) = 0;

  // Shows a listing in the results window (created when none is open) under its title.
  virtual void show_listing(const std::string& title, const Lines& lines) = 0;

  // Hands over the result of a command as a value (after its listing was shown), for
  // front ends that keep, tabulate, plot or export results. Ignored by default.
  virtual void show_result(const results::CommandResult& /*result*/) {}

  // Shows the History listing of the data set (titled "History"): by default
  // show_listing() with history_listing(); front ends may make its lines only as they
  // are shown.
  virtual void show_history(const data::HistorySet& data);

  // False when the front end does not show the History listing (it is as long as the
  // data), so the loop need not build it.
  virtual bool history_wanted() const { return true; }

  // Creates the summary panel at the first call, updates it afterwards; selects the
  // first entry of the group pop-up.
  virtual void show_summary(const SummaryView& summary) = 0;

  // Number (1-based) of the entry selected in the group pop-up; 0 when no summary
  // panel exists yet.
  virtual int group_selection() = 0;

  // Enables the entries that need data and the output device pop-up (first Open).
  virtual void enable_data_commands() = 0;

  // The output device entry now selected: "Screen", "Single step file" or
  // "New global file".
  virtual OutputDevice output_device_selection() = 0;

  // One line of console diagnostics.
  virtual void console(const std::string& line) = 0;

  // Progress window: opened at a fraction with a message, moved, closed.
  virtual void progress_open(const std::string& message) = 0;
  virtual void progress_set(double fraction) = 0;
  virtual void progress_close() = 0;

  // Runs the help command line (a setting) through the shell.
  virtual void run_help(const std::string& command_line) = 0;

  // Closes the results window, if open (Exit).
  virtual void close_results_window() = 0;
};

}  // namespace tallix::app
