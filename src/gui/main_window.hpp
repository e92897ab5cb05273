// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace of the desktop program. One window: menus built from the command table
// (with mnemonics and shortcuts), the data panel at the side (data summary, group pop-up,
// log-book, OUTPUT device, Log-book and Help buttons; a dock that can be moved or floated)
// and the results browser as the main area (which can be torn off into a window of its
// own and put back), the recent files, the places remembered from one run to the next,
// drag and drop, sessions and a status bar.
//
// Three parts: MainWindow holds the widgets and wires them; a CommandRunner runs each
// command on a worker thread (with its stop flag and progress windows) and returns, like
// a modal dialog, when the command is over; a QtUiPort answers the command loop on the
// GUI thread and reaches the widgets only through the window's WorkspaceView. The class is
// split over files: main_window.cpp builds the window and keeps its places,
// workspace_session.cpp saves and reopens sessions. Closing the window acts as Exit.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>

#include "app/program.hpp"
#include "app/recording_ui.hpp"
#include "app/session_file.hpp"
#include "app/ui_port.hpp"
#include "gui/command_runner.hpp"
#include "gui/data_panel.hpp"
#include "gui/dialogs.hpp"
#include "gui/line_source.hpp"
#include "gui/qt_ui_port.hpp"
#include "gui/result_session.hpp"
#include "gui/results_window.hpp"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace tallix::gui {

// The workspace's rectangle at the first start on a screen's available area: all of it
// (the program's start maximises it, so that a window manager fits its frame in).
QRect workspace_rect(const QRect& screen);

// A menu label with a mnemonic: "&" before the first letter of a word (else before any
// letter) that no label in `used` has taken yet; the letter is added to `used`. "&&"
// (one shown ampersand) is kept as it is. The label comes back unchanged when every
// letter is taken.
QString with_mnemonic(const QString& label, QString& used);
// A label with the mnemonic its command's row gives: "&" before `letter` (either case) at
// the first word that starts with it, else at its first place; unchanged for 0.
QString with_mnemonic(const QString& label, char letter);
// The letter a row gives its entry, as with_mnemonic's `used` holds it; empty for none.
QString mnemonic_letters(const app::CommandInfo& row);

// The Open command for a data file: Verdane for ".rh", MARK for ".inp", the table import
// for ".csv" and ".tsv", nothing for any other name.
std::optional<app::Command> open_command_for(const QString& path);

class MainWindow : public QMainWindow, private WorkspaceView {
 public:
  // dialogs answers the file and input dialogs; the real Qt dialogs when null.
  explicit MainWindow(std::unique_ptr<DialogSource> dialogs = nullptr);
  ~MainWindow() override;

  // Performs one command as a menu entry or button does, on a worker thread, and
  // returns when it is over. Ignored while a command runs and after Exit.
  void post(app::Command command);

  // Opens a data file without its file dialog (Open recent, a dropped file, Ctrl+O): by
  // the extension, else asking whether it is a Verdane or a MARK file.
  void open_path(const QString& path);
  // Ctrl+O: asks for a data file, then opens it as open_path() does.
  void open_any();

  // Sessions: the whole session saved to one file, reopened exactly, or written as a
  // tallix-cli script. False, after an error box, when the file cannot be written or
  // read (or the user kept the data held).
  bool save_session(const QString& path);
  bool open_session(const QString& path);
  bool save_script(const QString& path);
  QAction* save_session_action() const { return m_save_session; }
  QAction* open_session_action() const { return m_open_session; }
  QAction* save_script_action() const { return m_save_script; }

  // A command is running.
  bool busy() const { return m_runner->busy(); }

  app::Program& program() { return *m_program; }
  // The port the command loop talks to, and the runner of the commands.
  QtUiPort& ui_port() { return *m_port; }
  CommandRunner& runner() { return *m_runner; }
  // What the last command posted produced.
  const app::CommandOutput& last_output() const { return m_runner->last_output(); }
  // Every command run in this session with the answers of its dialogs, in order.
  const std::vector<app::RecordedCommand>& commands() const { return m_commands; }
  bool exited() const { return m_exited; }

  // The widgets, for the tests and the screenshot tool.
  QAction* action(app::Command command) const;
  QAction* open_any_action() const { return m_open_any; }
  QAction* copy_action() const { return m_copy; }
  QAction* about_action() const { return m_about; }
  QMenu* recent_menu() const { return m_recent; }
  QMenu* menu(size_t index) const { return m_menus.at(index); }
  DataPanel* data_panel() const { return m_panel; }
  QDockWidget* data_dock() const { return m_data_dock; }
  QPushButton* logbook_button() const { return m_panel->logbook_button(); }
  QPushButton* help_button() const { return m_panel->help_button(); }
  QComboBox* output_device() const { return m_panel->output_device(); }
  QLabel* output_device_text() const { return m_panel->output_device_text(); }
  QLabel* empty_hint() const { return m_panel->empty_hint(); }
  QComboBox* group_popup() const { return m_panel->group_popup(); }
  QListWidget* summary_list() const { return m_panel->summary_list(); }
  QListWidget* logbook_list() const { return m_panel->logbook_list(); }
  // The results browser: the main area of the workspace, or a window of its own.
  ResultsWindow* results_window() const { return m_results; }

  // Tears the results browser off into a window of its own, or puts it back in the
  // workspace. Closing its own window puts it back too.
  void set_results_detached(bool detached);
  bool results_detached() const { return m_results_detached; }
  QAction* detach_action() const { return m_detach; }
  QAction* data_panel_action() const;

  // True when no place of the window was remembered: the first start.
  bool first_start() const { return m_first_start; }

  // The text of the About box.
  static QString about_text();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_menus();
  void build_view_menu();
  void build_help_menu();
  void build_workspace();
  void restore_places();
  void results_window_closed();
  ResultsWindow* results_window_to_show();
  void command_started();
  void command_finished(app::Command command, double seconds);
  void command_done(app::Command command, double seconds, bool cancelled);
  void update_undo_actions();
  void build_session_entries(QMenu* file, QString& used);
  void remember_source(const app::RecordedCommand& open);
  void ask_and_save_session();
  void ask_and_open_session();
  void ask_and_save_script();
  void update_title();
  void remember_recent(const QString& path);
  void rebuild_recent_menu();
  void show_about();
  void copy();
  void save_window_geometry();

  // WorkspaceView: what the port shows in the widgets and reads from them.
  void show_listing(const std::string& title, const Lines& lines) override;
  void show_history(std::shared_ptr<HistoryLines> lines) override;
  void show_summary(const app::SummaryView& summary) override;
  void close_results_window() override;
  int group_selection() const override;
  app::OutputDevice output_device_selection() const override;
  void enable_data_commands() override;

  CommandRunner* m_runner;  // a child of the window
  std::unique_ptr<QtUiPort> m_port;
  app::RecordingUi m_recorder{*m_port};  // notes every command's answers on the way to the port
  std::unique_ptr<app::Program> m_program;
  std::vector<app::RecordedCommand> m_commands;  // every command of the session, as it ran
  std::shared_ptr<ResultSession> m_session;  // every result of the run; outlives the results window
  std::vector<QMenu*> m_menus;
  std::map<app::Command, QAction*> m_actions;
  QAction* m_open_any = nullptr;
  QAction* m_copy = nullptr;
  QAction* m_about = nullptr;
  QMenu* m_recent = nullptr;
  QAction* m_detach = nullptr;
  QAction* m_show_data = nullptr;
  QAction* m_save_session = nullptr;
  QAction* m_open_session = nullptr;
  QAction* m_save_script = nullptr;
  std::optional<app::SessionSource> m_source;  // the data file of the data held, as opened
  DataPanel* m_panel = nullptr;
  QDockWidget* m_data_dock = nullptr;
  QStackedWidget* m_main_area = nullptr;  // the results browser, or a note where it went
  QLabel* m_detached_note = nullptr;
  QPointer<ResultsWindow> m_results;
  bool m_results_detached = false;
  bool m_first_start = false;
  bool m_frame_fitted = false;
  QString m_opened_path;                      // the data file held, for the title
  QString m_used_top;                         // mnemonic letters of the menu bar
  QString m_used_edit;                        // ... and of the EDIT menu
  std::weak_ptr<HistoryLines> m_live_history;  // the History listing that reads the data set held
  std::optional<size_t> m_listing_entry;       // the session entry of the listing the command running showed
  bool m_exited = false;
};

}  // namespace tallix::gui
