// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program as the UI port of the command loop. Commands run on a worker
// thread (CommandRunner); every call they make here is handed to the GUI thread and
// waits for it there. The port shows the dialogs, message boxes, progress and help
// itself, and leaves what belongs to the workspace's widgets (listings, results, the
// data summary, the group pop-up, the OUTPUT device, the menus) to a WorkspaceView.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_port.hpp"
#include "gui/dialogs.hpp"
#include "gui/line_source.hpp"

class QWidget;

namespace tallix::gui {

class CommandRunner;

// What the port asks of the workspace's widgets. Called on the GUI thread only.
class WorkspaceView {
 public:
  // A listing in the results browser (the data's History as lines read from the data set
  // held); the summary of the data with the entries of the group pop-up.
  virtual void show_listing(const std::string& title, const Lines& lines) = 0;
  virtual void show_history(std::shared_ptr<HistoryLines> lines) = 0;
  virtual void show_summary(const app::SummaryView& summary) = 0;
  // Closes the results browser's window of its own, if it has one.
  virtual void close_results_window() = 0;
  // The entry chosen in the group pop-up (1-based; 0 when it is empty) and the OUTPUT
  // device chosen.
  virtual int group_selection() const = 0;
  virtual app::OutputDevice output_device_selection() const = 0;
  // Data are held: the menus that need them open up.
  virtual void enable_data_commands() = 0;

 protected:
  ~WorkspaceView() = default;
};

class QtUiPort : public app::UiPort {
 public:
  // window: the parent of the dialogs and boxes, whose thread is the GUI thread. dialogs
  // answers the file and input dialogs; the real Qt dialogs when null.
  QtUiPort(QWidget* window, WorkspaceView& view, CommandRunner& runner, std::unique_ptr<DialogSource> dialogs);

  // The dialogs, for the window's own questions (Open data file, sessions).
  DialogSource& dialogs() { return *m_dialogs; }

  // The file the next open_file() takes without its dialog (Open recent, a dropped file);
  // nothing: the dialog asks.
  void set_next_open(std::optional<std::string> path) { m_next_open = std::move(path); }
  // The data file taken by the last Open of capture histories (from its dialog or
  // set_next_open()).
  const QString& chosen_data_file() const { return m_chosen_data_file; }

  // app::UiPort
  std::optional<std::string> open_file(const app::FileRequest& request) override;
  std::optional<std::string> save_file(const app::FileRequest& request) override;
  std::optional<std::vector<std::string>> input(const app::InputRequest& request) override;
  bool confirm(const std::string& title, const std::string& question) override;
  std::optional<Index> mark_layout(const app::MarkLayoutRequest& request) override;
  bool warn_before_loading(const std::string& text) override;
  void message(app::Caption caption, const std::string& text) override;
  void show_listing(const std::string& title, const Lines& lines) override;
  void show_history(const data::HistorySet& data) override;
  void show_summary(const app::SummaryView& summary) override;
  int group_selection() override;
  void enable_data_commands() override;
  app::OutputDevice output_device_selection() override;
  void console(const std::string& line) override;
  void progress_open(const std::string& message) override;
  void progress_set(double fraction) override;
  void progress_close() override;
  void run_help(const std::string& command_line) override;
  void close_results_window() override;

 private:
  QWidget* m_window;
  WorkspaceView& m_view;
  CommandRunner& m_runner;
  std::unique_ptr<DialogSource> m_dialogs;
  std::optional<std::string> m_next_open;
  QString m_chosen_data_file;
};

}  // namespace tallix::gui
