// The main window of the desktop program, and the UI port the command loop talks to:
// menus built from the command table, the Log-book and Help buttons, the OUTPUT device
// pop-up, the data summary panel with its group pop-up, the results window, message
// boxes, dialogs and the progress window.
//
// The command loop is synchronous: every menu entry and button calls post(code), which
// runs the command to its end (modal dialogs wait inside it) before the window takes
// the next click. Closing the window acts as Exit.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>

#include "app/program.hpp"
#include "app/ui_port.hpp"
#include "gui/dialogs.hpp"
#include "gui/results_window.hpp"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressDialog;
class QPushButton;

namespace tallix::gui {

// Window rectangles in screen pixels (top-left origin) for a screen rectangle: the main
// window at the left edge, its bottom screen height / 2.3 above the screen's bottom,
// half the screen wide and high; the results window just right of it, a quarter of the
// screen wide and half high, on the same bottom line.
QRect main_window_rect(const QRect& screen);
QRect results_window_rect(const QRect& screen);

class MainWindow : public QMainWindow, public app::UiPort {
 public:
  // dialogs answers the file and input dialogs; the real Qt dialogs when null.
  explicit MainWindow(std::unique_ptr<DialogSource> dialogs = nullptr);
  ~MainWindow() override;

  // Performs one command code as a menu entry or button does. Ignored while a command
  // runs and after Exit.
  void post(int code);

  app::Program& program() { return *m_program; }
  bool exited() const { return m_exited; }

  // The widgets, for the tests and the screenshot tool.
  QAction* action(int code) const;
  QMenu* menu(size_t index) const { return m_menus.at(index); }
  QPushButton* logbook_button() const { return m_logbook_button; }
  QPushButton* help_button() const { return m_help_button; }
  QComboBox* output_device() const { return m_output_device; }
  QLabel* output_device_text() const { return m_output_device_text; }
  QComboBox* group_popup() const { return m_group_popup; }  // null before the first summary
  QListWidget* summary_list() const { return m_summary_list; }
  QPushButton* summary_help_button() const { return m_summary_help; }
  ResultsWindow* results_window() const { return m_results; }

  // app::UiPort
  std::optional<std::string> open_file(const app::FileRequest& request) override;
  std::optional<std::string> save_file(const app::FileRequest& request) override;
  std::optional<std::vector<std::string>> input(const app::InputRequest& request) override;
  bool confirm(const std::string& title, const std::string& question) override;
  void message(app::Caption caption, const std::string& text) override;
  void show_listing(const std::string& title, const Lines& lines) override;
  void show_result(const results::CommandResult& result) override;
  void show_summary(const app::SummaryView& summary) override;
  int group_selection() override;
  void enable_data_commands() override;
  int output_device_selection() override;
  void console(const std::string& line) override;
  void progress_open(const std::string& message) override;
  void progress_set(double fraction) override;
  void progress_close() override;
  void run_help(const std::string& command_line) override;
  void close_results_window() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_menus();
  void build_controls();
  void create_summary_panel();
  void finish_exit();
  void results_window_closed();

  std::unique_ptr<DialogSource> m_dialogs;
  std::unique_ptr<app::Program> m_program;
  QWidget* m_panel = nullptr;  // central widget; controls sit on it in points
  std::vector<QMenu*> m_menus;
  std::map<int, QAction*> m_actions;
  QPushButton* m_logbook_button = nullptr;
  QPushButton* m_help_button = nullptr;
  QComboBox* m_output_device = nullptr;
  QLabel* m_output_device_text = nullptr;
  QLabel* m_group_text = nullptr;
  QComboBox* m_group_popup = nullptr;
  QPushButton* m_summary_help = nullptr;
  QListWidget* m_summary_list = nullptr;
  QPointer<ResultsWindow> m_results;
  std::shared_ptr<ResultSession> m_session;  // every result of the run; outlives the results window
  QPointer<QProgressDialog> m_progress;
  bool m_busy = false;
  bool m_exited = false;
};

}  // namespace tallix::gui
