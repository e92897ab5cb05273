// SPDX-License-Identifier: GPL-3.0-or-later
// A UI port that answers dialogs from a list of prepared answers and records what the
// program shows: the base of the terminal front end and of the tests.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_port.hpp"

namespace tallix::app {

class ScriptedUi : public UiPort {
 public:
  // The answer that cancels a dialog.
  static constexpr const char* k_cancel = "!cancel";

  // Answers for the dialogs of the next command, in the order they open. A file dialog
  // takes the next answer (none left: cancelled); an input dialog takes one answer per
  // field (none left: the field's default). An input dialog shown again because its
  // answer was refused (its request carries the refusal) is cancelled once the answers
  // have run out, so that a question repeated until the answer is valid cannot loop for
  // ever; every first showing of a dialog takes its defaults, however often the same
  // dialog has been seen before.
  void set_answers(std::vector<std::string> answers);
  size_t answers_left() const { return m_answers.size(); }

  void select_group(int entry) { m_selection = entry; }
  void select_output_device(OutputDevice device) { m_device = device; }

  // What was shown.
  struct Listing {
    std::string title;
    Lines lines;
  };
  std::vector<std::pair<Caption, std::string>> messages;
  std::vector<Listing> listings;
  std::vector<results::CommandResult> results;  // handed over by show_result
  std::vector<SummaryView> summaries;
  Lines console_lines;
  std::vector<std::string> help_runs;
  std::vector<FileRequest> file_requests;
  std::vector<InputRequest> input_requests;
  std::vector<std::string> questions;  // the questions of confirm(), in order
  bool confirm_answer = true;          // what confirm() answers
  bool data_commands_enabled = false;
  bool results_window_open = false;

  // UiPort
  std::optional<std::string> open_file(const FileRequest& request) override;
  std::optional<std::string> save_file(const FileRequest& request) override;
  std::optional<std::vector<std::string>> input(const InputRequest& request) override;
  bool confirm(const std::string& title, const std::string& question) override;
  void message(Caption caption, const std::string& text) override;
  void show_listing(const std::string& title, const Lines& lines) override;
  void show_result(const results::CommandResult& result) override { results.push_back(result); }
  void show_summary(const SummaryView& summary) override;
  int group_selection() override { return m_panel ? m_selection : 0; }
  void enable_data_commands() override { data_commands_enabled = true; }
  OutputDevice output_device_selection() override { return m_device; }
  void console(const std::string& line) override;
  void progress_open(const std::string&) override {}
  void progress_set(double) override {}
  void progress_close() override {}
  void run_help(const std::string& command_line) override;
  void close_results_window() override { results_window_open = false; }

 private:
  std::optional<std::string> next_file_answer(const FileRequest& request);

  std::deque<std::string> m_answers;
  bool m_panel = false;
  int m_selection = 1;
  OutputDevice m_device = OutputDevice::Screen;
};

}  // namespace tallix::app
