// SPDX-License-Identifier: GPL-3.0-or-later
// What the user did, command by command: a UI port that hands every call on to the front
// end's own port and notes, for the command running, the group selected and every answer
// its dialogs got. A session keeps these notes to be saved, reopened and replayed as a
// tallix-cli script.
#pragma once

#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "app/forwarding_ui.hpp"
#include "app/ui_port.hpp"

namespace tallix::app {

// One command as it ran.
struct RecordedCommand {
  Command command = Command::Exit;
  int group_entry = 0;    // the entry of the group pop-up read for it (1-based); 0 before any summary
  int group_entries = 0;  // how many entries the pop-up had then (the groups and "all")
  OutputDevice device = OutputDevice::Screen;  // the OUTPUT device chosen (for its change, Command::ChangeOutputDevice)
  // Every answer, in the order the dialogs took them: a file dialog's path, one answer per
  // field of an input dialog; ScriptedUi::k_cancel for a cancelled dialog.
  std::vector<std::string> answers;
  bool cancelled = false;      // a dialog was cancelled
  bool declined = false;       // a yes-or-no question was answered no
  bool stopped = false;        // stopped from outside before it ended (filled by the front end)
  bool summary_shown = false;  // it showed the data summary (which selects the first group)
  bool shown = false;          // it showed a listing or the data summary

  // True when it did not do what it was asked: stopped, a dialog cancelled or a question
  // declined (the dialog where an OUTPUT device file is chosen is not the command's).
  bool came_to_nothing() const { return stopped || cancelled || declined; }
};

class RecordingUi : public ForwardingUi {
 public:
  explicit RecordingUi(UiPort& inner) : ForwardingUi(inner) {}

  // A command is about to run / has run: its notes, from begin() to end().
  void begin(Command command);
  RecordedCommand end();
  // The notes of the command running.
  const RecordedCommand& current() const { return m_current; }

  // UiPort: every call goes on to the front end's port; these are noted on the way.
  std::optional<std::string> open_file(const FileRequest& request) override;
  std::optional<std::string> save_file(const FileRequest& request) override;
  std::optional<std::vector<std::string>> input(const InputRequest& request) override;
  bool confirm(const std::string& title, const std::string& question) override;
  std::optional<Index> mark_layout(const MarkLayoutRequest& request) override;
  bool warn_before_loading(const std::string& text) override;
  void show_listing(const std::string& title, const Lines& lines) override;
  void show_summary(const SummaryView& summary) override;
  int group_selection() override;
  OutputDevice output_device_selection() override;

 private:
  RecordedCommand m_current;
  int m_entries = 0;                           // entries of the group pop-up since the last summary
  size_t m_last_input_at = std::string::npos;  // where the last input dialog's answers start
};

// The commands of a session as a tallix-cli script (one command a line, its answers after
// it; see tallix-cli --help) that reproduces its listings from the data files: group
// selections become "select" lines where the group changes; commands cancelled, declined
// or stopped, and those that only write files, show the help or change the OUTPUT device
// are kept as comments, so that running the script writes no file of the user's.
std::string session_script(const std::vector<RecordedCommand>& commands);

// A word of a script line: as it is when it holds no blank, quote or "#"; else in double
// quotes.
std::string script_word(const std::string& word);

}  // namespace tallix::app
