// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of the desktop program, and the UI port the command loop talks to:
// menus built from the command table (with mnemonics and shortcuts), a HELP menu, the
// Log-book and Help buttons, the OUTPUT device pop-up, the data summary panel with its
// group pop-up, the results window, message boxes, dialogs, the progress window and a
// status bar.
//
// Each command runs on a worker thread: post(code) starts it and keeps the window alive
// (repaints, the progress window's Cancel) in a local event loop until it ends, so it
// returns, like a modal dialog, when the command is over. The command's dialogs, boxes
// and listings are built on the GUI thread: every UiPort call made by the worker is
// handed to the GUI thread and waits for it there. Closing the window acts as Exit.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

#include "app/program.hpp"
#include "app/ui_port.hpp"
#include "gui/dialogs.hpp"
#include "gui/line_source.hpp"
#include "gui/result_session.hpp"
#include "gui/results_window.hpp"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;

class QPushButton;
class QTimer;

namespace tallix::gui {

// Window rectangles in screen pixels (top-left origin) for a screen rectangle: the main
// window at the left edge, its bottom screen height / 2.3 above the screen's bottom,
// half the screen wide and high; the results window just right of it, a quarter of the
// screen wide and half high, on the same bottom line.
QRect main_window_rect(const QRect& screen);
QRect results_window_rect(const QRect& screen);

// A menu label with a mnemonic: "&" before the first letter of a word (else before any
// letter) that no label in `used` has taken yet; the letter is added to `used`. "&&"
// (one shown ampersand) is kept as it is. The label comes back unchanged when every
// letter is taken.
QString with_mnemonic(const QString& label, QString& used);

// The code of the Open command for a data file: 11 (Verdane) for ".rh", 110 (MARK) for
// ".inp", nothing for any other name.
std::optional<int> open_code_for(const QString& path);

class MainWindow : public QMainWindow, public app::UiPort {
 public:
  // dialogs answers the file and input dialogs; the real Qt dialogs when null.
  explicit MainWindow(std::unique_ptr<DialogSource> dialogs = nullptr);
  ~MainWindow() override;

  // Performs one command code as a menu entry or button does, on a worker thread, and
  // returns when it is over. Ignored while a command runs and after Exit.
  void post(int code);

  // Opens a data file without its file dialog (Open recent, a dropped file, Ctrl+O): by
  // the extension, else asking whether it is a Verdane or a MARK file.
  void open_path(const QString& path);
  // Ctrl+O: asks for a data file, then opens it as open_path() does.
  void open_any();

  // Asks the command that runs to stop (the Cancel of the progress window).
  void request_stop() { m_stop.store(true); }
  bool busy() const { return m_busy; }

  app::Program& program() { return *m_program; }
  bool exited() const { return m_exited; }

  // The widgets, for the tests and the screenshot tool.
  QAction* action(int code) const;
  QAction* open_any_action() const { return m_open_any; }
  QAction* copy_action() const { return m_copy; }
  QAction* about_action() const { return m_about; }
  QMenu* recent_menu() const { return m_recent; }
  QMenu* menu(size_t index) const { return m_menus.at(index); }
  QPushButton* logbook_button() const { return m_logbook_button; }
  QPushButton* help_button() const { return m_help_button; }
  QComboBox* output_device() const { return m_output_device; }
  QLabel* output_device_text() const { return m_output_device_text; }
  QLabel* empty_hint() const { return m_empty_hint; }
  QComboBox* group_popup() const { return m_group_popup; }  // null before the first summary
  QListWidget* summary_list() const { return m_summary_list; }
  ResultsWindow* results_window() const { return m_results; }
  QProgressDialog* progress_window() const { return m_progress; }

  // The text of the About box.
  static QString about_text();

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
  void show_result(const results::CommandResult& result) override;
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

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_menus();
  void build_help_menu();
  void build_controls();
  void create_summary_panel();
  void results_window_closed();
  ResultsWindow* results_window_to_show();
  void command_done(int code, double seconds);
  void update_title();
  void remember_recent(const QString& path);
  void rebuild_recent_menu();
  void show_about();
  void copy();
  void show_working(const QString& text);
  void save_window_geometry();

  // While a command waits on a dialog: no working window, no busy cursor.
  class WaitingForUser {
   public:
    explicit WaitingForUser(MainWindow& window);
    ~WaitingForUser();
    WaitingForUser(const WaitingForUser&) = delete;
    WaitingForUser& operator=(const WaitingForUser&) = delete;

   private:
    MainWindow& m_window;
    bool m_cursor = false;
    QElapsedTimer m_clock;  // the time the user takes, left out of the command's time
  };

  std::unique_ptr<DialogSource> m_dialogs;
  std::unique_ptr<app::Program> m_program;
  std::shared_ptr<ResultSession> m_session;  // every result of the run; outlives the results window
  std::vector<QMenu*> m_menus;
  std::map<int, QAction*> m_actions;
  QAction* m_open_any = nullptr;
  QAction* m_copy = nullptr;
  QAction* m_about = nullptr;
  QMenu* m_recent = nullptr;
  QPushButton* m_logbook_button = nullptr;
  QPushButton* m_help_button = nullptr;
  QComboBox* m_output_device = nullptr;
  QLabel* m_output_device_text = nullptr;
  QLabel* m_empty_hint = nullptr;
  QWidget* m_summary_panel = nullptr;
  QLabel* m_group_text = nullptr;
  QComboBox* m_group_popup = nullptr;
  QListWidget* m_summary_list = nullptr;
  QPointer<ResultsWindow> m_results;
  QPointer<QProgressDialog> m_progress;
  QTimer* m_working_timer = nullptr;
  std::optional<std::string> m_pending_open;  // the file the next Open takes without a dialog
  QString m_opened_path;                      // the data file held, for the title
  QString m_chosen_path;                      // the file chosen in the last Open dialog
  QString m_running_label;                    // the command running, for the working window
  QString m_used_top;                         // mnemonic letters of the menu bar
  QString m_used_controls;                    // ... and of the controls
  std::weak_ptr<HistoryLines> m_live_history;  // the History listing that reads the data set held
  qint64 m_waited_ns = 0;  // the time the command running has waited for dialogs
  std::atomic<bool> m_stop{false};
  bool m_busy = false;
  bool m_exited = false;
};

}  // namespace tallix::gui
