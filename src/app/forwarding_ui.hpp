// SPDX-License-Identifier: GPL-3.0-or-later
// A UI port that hands every call on to another port unchanged: the base of the ports
// that note something on the way (what the user answered, which boxes a command showed)
// and override only the calls they note.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ui_port.hpp"

namespace tallix::app {

// Each override passes its arguments to the inner port and returns that port's result untouched. A
// derived port overrides only the calls it notes and keeps the rest.
class ForwardingUi : public UiPort {
 public:
  // Only a reference is stored, so the inner port must outlive this one.
  explicit ForwardingUi(UiPort& inner) : m_inner(inner) {}

  std::optional<std::string> open_file(const FileRequest& request) override { return m_inner.open_file(request); }
  std::optional<std::string> save_file(const FileRequest& request) override { return m_inner.save_file(request); }
  std::optional<std::vector<std::string>> input(const InputRequest& request) override { return m_inner.input(request); }
  bool confirm(const std::string& title, const std::string& question) override {
    return m_inner.confirm(title, question);
  }
  std::optional<Index> mark_layout(const MarkLayoutRequest& request) override { return m_inner.mark_layout(request); }
  bool warn_before_loading(const std::string& text) override { return m_inner.warn_before_loading(text); }
  void message(Caption caption, const std::string& text) override { m_inner.message(caption, text); }
  void show_listing(const std::string& title, const Lines& lines) override { m_inner.show_listing(title, lines); }
  void show_result(const results::CommandResult& result) override { m_inner.show_result(result); }
  void show_history(const data::HistorySet& data) override { m_inner.show_history(data); }
  // history_wanted stays const here, because the inner port's query is const too.
  bool history_wanted() const override { return m_inner.history_wanted(); }
  void show_summary(const SummaryView& summary) override { m_inner.show_summary(summary); }
  int group_selection() override { return m_inner.group_selection(); }
  void enable_data_commands() override { m_inner.enable_data_commands(); }
  OutputDevice output_device_selection() override { return m_inner.output_device_selection(); }
  void console(const std::string& line) override { m_inner.console(line); }
  void progress_open(const std::string& message) override { m_inner.progress_open(message); }
  void progress_set(double fraction) override { m_inner.progress_set(fraction); }
  void progress_close() override { m_inner.progress_close(); }
  void run_help(const std::string& command_line) override { m_inner.run_help(command_line); }
  void close_results_window() override { m_inner.close_results_window(); }

 protected:
  // The inner port is protected so that a derived port's override can call it directly. Such an
  // override notes the answer or the box, then returns what the inner port gave.
  UiPort& m_inner;
};

}  // namespace tallix::app
