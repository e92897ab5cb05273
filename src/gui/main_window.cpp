// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace window: its menus, its data panel and results area, and the places they
// take on the screen (remembered from one run to the next).
#include "gui/main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "app/command_table.hpp"
#include "gui/help_browser.hpp"
#include "gui/on_gui.hpp"
#include "gui/results_window.hpp"

namespace tallix::gui {

namespace {

constexpr const char* k_main_title = "HANDLING CAPTURE-RECAPTURE DATA (TALLIX V2.0, 05/11/2002)";
constexpr const char* k_empty_hint = "Open a data file (Ctrl+O) or drop one here";
constexpr int k_recent_files = 8;

QRect screen_rect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QSettings settings() { return QSettings(QStringLiteral("TALLIX"), QStringLiteral("tallix")); }

}  // namespace

QRect workspace_rect(const QRect& screen) { return screen; }

QString with_mnemonic(const QString& label, QString& used) {
  auto free_letter = [&used, &label](qsizetype i) {
    const QChar c = label[i];
    if (!c.isLetterOrNumber() || used.contains(c.toLower())) {
      return false;
    }
    // Not the character after an escaped "&&".
    return i == 0 || label[i - 1] != QLatin1Char('&');
  };
  auto mark = [&](qsizetype i) {
    used += label[i].toLower();
    QString out = label;
    out.insert(i, QLatin1Char('&'));
    return out;
  };
  for (qsizetype i = 0; i < label.size(); ++i) {
    const bool word_start = i == 0 || !label[i - 1].isLetterOrNumber();
    if (word_start && free_letter(i)) {
      return mark(i);
    }
  }
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (free_letter(i)) {
      return mark(i);
    }
  }
  return label;
}

QString with_mnemonic(const QString& label, char letter) {
  if (letter == 0) {
    return label;
  }
  const QChar wanted = QChar::fromLatin1(letter).toLower();
  auto is_letter = [&](qsizetype i) {
    return label[i].toLower() == wanted && (i == 0 || label[i - 1] != QLatin1Char('&'));
  };
  qsizetype at = -1;
  for (qsizetype i = 0; i < label.size() && at < 0; ++i) {
    const bool word_start = i == 0 || !label[i - 1].isLetterOrNumber();
    if (word_start && is_letter(i)) {
      at = i;
    }
  }
  for (qsizetype i = 0; i < label.size() && at < 0; ++i) {
    if (is_letter(i)) {
      at = i;
    }
  }
  QString out = label;
  if (at >= 0) {
    out.insert(at, QLatin1Char('&'));
  }
  return out;
}

QString mnemonic_letters(const app::CommandInfo& row) {
  return row.mnemonic != 0 ? QString(QChar::fromLatin1(row.mnemonic).toLower()) : QString();
}

// Where the mnemonic of an entry's text is ("&x", not an escaped "&&"); -1 when it has none.
qsizetype mnemonic_at(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (text[i + 1] != QLatin1Char('&')) {
        return i;
      }
      ++i;  // "&&" shows one "&"
    }
  }
  return -1;
}

// Gives a mnemonic to each entry of `menu` that found every letter of its label taken: an
// entry of the program's own (not of the command table, whose letters are the table's)
// holding one of its letters moves to another free letter of its own label, and gives
// that letter up.
void complete_mnemonics(QMenu* menu) {
  auto own = [](const QAction* entry) { return entry->data().typeId() != QMetaType::Int; };
  QList<QAction*> entries;
  QString used;
  for (QAction* entry : menu->actions()) {
    if (!entry->isSeparator()) {
      entries.push_back(entry);
      const qsizetype at = mnemonic_at(entry->text());
      if (at >= 0) {
        used += entry->text()[at + 1].toLower();
      }
    }
  }
  for (QAction* needy : entries) {
    if (mnemonic_at(needy->text()) >= 0) {
      continue;
    }
    const QString label = needy->text();
    for (qsizetype i = 0; i < label.size() && mnemonic_at(needy->text()) < 0; ++i) {
      if (!label[i].isLetterOrNumber() || (i > 0 && label[i - 1] == QLatin1Char('&'))) {
        continue;
      }
      const QChar letter = label[i].toLower();
      for (QAction* holder : entries) {
        const qsizetype at = mnemonic_at(holder->text());
        if (holder == needy || !own(holder) || at < 0 || holder->text()[at + 1].toLower() != letter) {
          continue;
        }
        QString plain = holder->text();
        plain.remove(at, 1);
        QString others = used;
        const QString moved = with_mnemonic(plain, others);
        if (mnemonic_at(moved) >= 0) {
          holder->setText(moved);
          used = others;
          QString with = label;
          with.insert(i, QLatin1Char('&'));
          needy->setText(with);
        }
        break;
      }
    }
  }
}

std::optional<app::Command> open_command_for(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("rh")) {
    return app::Command::OpenVerdane;
  }
  if (suffix == QLatin1String("inp")) {
    return app::Command::OpenMark;
  }
  if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv")) {
    return app::Command::ImportTable;
  }
  return std::nullopt;
}

QString MainWindow::about_text() {
  return QStringLiteral(
             "<p><b>TALLIX %1</b></p>"
             "<p>Goodness-of-fit tests of capture-recapture models: loads, edits and writes capture "
             "histories, runs the single-site and multisite tests and the JMV versus AS test.</p>"
             "<p>Licence: GNU General Public License, version 3 or any later version "
             "(GPL-3.0-or-later). This program comes with no warranty.</p>")
      .arg(QStringLiteral(TALLIX_VERSION));
}

MainWindow::MainWindow(std::unique_ptr<DialogSource> dialogs)
    : m_runner(new CommandRunner(this)),
      m_port(std::make_unique<QtUiPort>(this, static_cast<WorkspaceView&>(*this), *m_runner, std::move(dialogs))),
      m_program(std::make_unique<app::Program>(m_recorder)),
      m_session(std::make_shared<ResultSession>()) {
  setObjectName(QStringLiteral("Fig1"));
  setWindowTitle(QString::fromLatin1(k_main_title));
  setAcceptDrops(true);
  build_menus();
  build_workspace();
  build_view_menu();
  build_help_menu();
  install_help_key(this);
  statusBar()->showMessage(QString::fromLatin1(k_empty_hint));
  connect(m_runner, &CommandRunner::started, this, &MainWindow::command_started);
  connect(m_runner, &CommandRunner::finished, this, &MainWindow::command_finished);
  restore_places();
}

void MainWindow::build_workspace() {
  // The data at the side, in a dock that can be moved to the other side or floated.
  m_panel = new DataPanel(this, m_used_top);
  m_data_dock = new QDockWidget(QStringLiteral("Data"), this);
  m_data_dock->setObjectName(QStringLiteral("data_dock"));
  m_data_dock->setWidget(m_panel);
  m_data_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  m_data_dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  addDockWidget(Qt::LeftDockWidgetArea, m_data_dock);

  // Any choice posts, the same entry again too: choosing "New global file" again closes
  // the current file and asks for a new one.
  connect(m_panel->output_device(), &QComboBox::activated, this, [this] { post(app::Command::ChangeOutputDevice); });
  connect(m_panel->help_button(), &QPushButton::clicked, this, [this] { post(app::Command::Help); });
  connect(m_panel->logbook_button(), &QPushButton::clicked, this, [this] { post(app::Command::Logbook); });

  // The results browser is the main area; when it has a window of its own, a note says
  // where it went and how to bring it back.
  m_main_area = new QStackedWidget(this);
  m_results = new ResultsWindow(
      m_main_area, [this] { results_window_closed(); }, m_session);
  m_results->set_session_saver([this] { ask_and_save_session(); });
  m_detached_note =
      new QLabel(QStringLiteral("The results are in a window of their own. EDIT > Results in a window of their own "
                                "(Ctrl+Shift+D) again, or closing that window, puts them back here."),
                 m_main_area);
  m_detached_note->setWordWrap(true);
  m_detached_note->setAlignment(Qt::AlignCenter);
  m_main_area->addWidget(m_results);
  m_main_area->addWidget(m_detached_note);
  setCentralWidget(m_main_area);
  // From the data panel the Tab key goes on to the results.
  setTabOrder(m_panel->last_in_tab_order(), m_results->results_list());
}

void MainWindow::build_view_menu() {
  // In EDIT, under a line: a menu of their own would make the menu bar wider than a
  // screen of 1280 pixels at scale 2.
  QMenu* view = qobject_cast<QMenu*>(m_copy->parent());
  view->addSeparator();
  QString used = m_used_edit;
  // The dock's own toggle action takes the dock's title as its text, without a mnemonic:
  // this one has its own.
  m_show_data = view->addAction(with_mnemonic(QStringLiteral("Data panel"), used));
  m_show_data->setCheckable(true);
  m_show_data->setChecked(true);
  m_show_data->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  connect(m_show_data, &QAction::toggled, m_data_dock, &QDockWidget::setVisible);
  connect(m_data_dock, &QDockWidget::visibilityChanged, this, [this] {
    const QSignalBlocker block(m_show_data);
    m_show_data->setChecked(!m_data_dock->isHidden());
  });
  m_detach = view->addAction(with_mnemonic(QStringLiteral("Results in a window of their own"), used));
  m_detach->setCheckable(true);
  m_detach->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  connect(m_detach, &QAction::toggled, this, [this](bool on) { set_results_detached(on); });
  QAction* to_data = view->addAction(with_mnemonic(QStringLiteral("Go to the data panel"), used));
  to_data->setShortcut(QKeySequence(Qt::Key_F6));
  connect(to_data, &QAction::triggered, this, [this] {
    m_data_dock->show();
    m_data_dock->raise();
    QWidget* first = m_panel->group_popup()->isVisible() ? static_cast<QWidget*>(m_panel->group_popup())
                                                         : static_cast<QWidget*>(m_panel->output_device());
    first->setFocus(Qt::ShortcutFocusReason);
  });
  QAction* to_results = view->addAction(with_mnemonic(QStringLiteral("Go to the results"), used));
  to_results->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  connect(to_results, &QAction::triggered, this, [this] {
    m_results->activateWindow();
    m_results->results_list()->setFocus(Qt::ShortcutFocusReason);
  });
}

QAction* MainWindow::data_panel_action() const { return m_show_data; }

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // At the first start the window takes the screen; its frame goes inside the screen too.
  if (m_first_start && !m_frame_fitted && !isMaximized()) {
    m_frame_fitted = true;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    if (!margins.isNull()) {
      setGeometry(workspace_rect(screen_rect()).marginsRemoved(margins));
    }
  }
}

void MainWindow::set_results_detached(bool detached) {
  if (detached == m_results_detached) {
    return;
  }
  m_results_detached = detached;
  if (detached) {
    // A window of its own, where the workspace's main area was, kept on the screen.
    const QRect area(m_main_area->mapToGlobal(QPoint(0, 0)), m_main_area->size());
    m_main_area->removeWidget(m_results);
    m_results->setParent(this, Qt::Window);
    const QByteArray saved = settings().value(QStringLiteral("results/geometry")).toByteArray();
    if (saved.isEmpty() || !m_results->restoreGeometry(saved)) {
      m_results->setGeometry(area);
    }
    m_main_area->setCurrentWidget(m_detached_note);
    m_results->show();
  } else {
    settings().setValue(QStringLiteral("results/geometry"), m_results->saveGeometry());
    m_results->setParent(m_main_area, Qt::Widget);
    m_main_area->insertWidget(0, m_results);
    m_main_area->setCurrentWidget(m_results);
    m_results->show();
  }
  const QSignalBlocker block(m_detach);
  m_detach->setChecked(detached);
}

void MainWindow::restore_places() {
  const QRect screen = screen_rect();
  QSettings s = settings();
  const QByteArray saved = s.value(QStringLiteral("main/geometry")).toByteArray();
  if (saved.isEmpty() || !restoreGeometry(saved)) {
    m_first_start = true;
    setGeometry(workspace_rect(screen));
    // The data panel a quarter of the width (no narrower than its controls need), the
    // results the rest.
    resizeDocks({m_data_dock}, {std::max(m_panel->minimumSizeHint().width(), screen.width() / 4)}, Qt::Horizontal);
  }
  restoreState(s.value(QStringLiteral("main/state")).toByteArray());
  m_results->restore_splits(s.value(QStringLiteral("results/splits")).toByteArray());
  if (s.value(QStringLiteral("results/detached")).toBool()) {
    set_results_detached(true);
  }
}

void MainWindow::results_window_closed() {
  // Closing the results' own window puts them back in the workspace.
  set_results_detached(false);
}

void MainWindow::post(app::Command command) {
  if (busy() || m_exited) {
    return;
  }
  // The command may change the data set that the History listing shown reads.
  if (auto live = m_live_history.lock()) {
    live->detach();
  }
  m_live_history.reset();
  m_listing_entry.reset();
  m_recorder.begin(command);
  m_runner->run(*m_program, command);
}

void MainWindow::command_started() {
  menuBar()->setEnabled(false);
  m_panel->setEnabled(false);
}

void MainWindow::command_finished(app::Command command, double seconds) {
  menuBar()->setEnabled(true);
  m_panel->setEnabled(true);
  const app::CommandOutput& output = m_runner->last_output();
  // The command's result joins the listing it showed.
  if (output.result) {
    m_results->show_result(*output.result, m_listing_entry);
  }
  m_listing_entry.reset();
  app::RecordedCommand record = m_recorder.end();
  record.stopped = output.stopped;
  const bool came_to_nothing = record.came_to_nothing();
  if (command != app::Command::Exit) {
    m_commands.push_back(std::move(record));
  }
  if (output.opened) {
    if (!m_commands.empty()) {
      remember_source(m_commands.back());
    }
    m_opened_path = m_port->chosen_data_file();
    if (!m_opened_path.isEmpty()) {
      remember_recent(m_opened_path);
    }
  } else if (app::find_command(command).role == app::Role::WritesData && !came_to_nothing && !m_commands.empty() &&
             !m_commands.back().answers.empty() && !m_program->undo_log().unwritten()) {
    // The data set written whole to another file: the window names that file now.
    m_opened_path = qs(m_commands.back().answers.front());
  }
  command_done(command, seconds, came_to_nothing);
  if (output.ended) {
    m_exited = true;
    close();
  }
}

void MainWindow::command_done(app::Command command, double seconds, bool cancelled) {
  update_undo_actions();
  update_title();
  const app::CommandInfo& info = app::find_command(command);
  // The windows' own commands (no label) say nothing.
  if (!info.label.empty() && command != app::Command::Exit) {
    const QString label = QString(qs(info.label)).replace(QLatin1String("&&"), QLatin1String("&")).trimmed();
    // A Cancel pressed after the work's last poll does not stop it: say what happened. A
    // dialog cancelled before anything was done is a cancelled command too. A bootstrap
    // stopped part-way keeps its replicates: say so rather than "done".
    const std::string& partial = m_runner->last_output().partial;
    const QString how = cancelled          ? QStringLiteral("cancelled")
                        : !partial.empty() ? qs(partial)
                                           : QStringLiteral("done");
    statusBar()->showMessage(QStringLiteral("%1: %2 at %3 (%4 s)")
                                 .arg(label, how, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")))
                                 .arg(seconds, 0, 'f', 2));
  }
}

void MainWindow::open_path(const QString& path) {
  if (busy() || m_exited) {
    return;
  }
  std::optional<app::Command> command = open_command_for(path);
  if (!command) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("TALLIX"),
                    QStringLiteral("Is %1 a Verdane file or a MARK file?").arg(QFileInfo(path).fileName()),
                    QMessageBox::Cancel, this);
    QPushButton* verdane = box.addButton(QStringLiteral("&Verdane (.rh)"), QMessageBox::AcceptRole);
    QPushButton* mark = box.addButton(QStringLiteral("&MARK (.inp)"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == verdane) {
      command = app::Command::OpenVerdane;
    } else if (box.clickedButton() == mark) {
      command = app::Command::OpenMark;
    } else {
      return;
    }
  }
  m_port->set_next_open(path.toStdString());
  post(*command);
  m_port->set_next_open(std::nullopt);
}

void MainWindow::open_any() {
  if (busy() || m_exited) {
    return;
  }
  // Unwritten data: the question comes first, before a file is chosen.
  if (!m_program->may_discard_data()) {
    return;
  }
  m_program->set_discard_agreed(true);
  const std::string folder = m_program->maindir();
  auto path = m_port->dialogs().open_file(this, {"Open a data file", "*.rh *.inp", folder, ""});
  if (path) {
    open_path(qs(*path));
  }
  m_program->set_discard_agreed(false);
}

ResultsWindow* MainWindow::results_window_to_show() {
  // The browser lives as long as the workspace; a window of its own comes to the front.
  if (m_results_detached && !m_results->isVisible()) {
    m_results->show();
  }
  return m_results;
}

void MainWindow::show_listing(const std::string& title, const Lines& lines) {
  m_session->set_logbook(m_program->logbook());  // the command that shows it waits
  m_panel->set_logbook(m_program->logbook());
  m_listing_entry = results_window_to_show()->show_listing(title, lines);
}

void MainWindow::show_history(std::shared_ptr<HistoryLines> lines) {
  m_live_history = lines;
  results_window_to_show()->show_listing("History", std::move(lines));
}

void MainWindow::close_results_window() {
  if (m_results_detached) {
    m_results->dismiss();
  }
}

void MainWindow::show_summary(const app::SummaryView& summary) {
  m_session->set_summary(summary.lines, m_program->data().name);
  m_session->set_logbook(m_program->logbook());
  const data::HistorySet& d = m_program->data();
  m_session->set_data(
      {d.name, d.kind_file, static_cast<long long>(d.K()), static_cast<long long>(d.g()), d.nsite, d.group != 0});
  QStringList lines;
  for (const auto& line : summary.lines) {
    lines.push_back(qs(line));
  }
  QStringList entries;
  for (const auto& entry : summary.group_entries) {
    entries.push_back(qs(entry));
  }
  m_panel->show_data();
  m_panel->set_summary(lines, entries);
  m_panel->set_logbook(m_program->logbook());
}

int MainWindow::group_selection() const {
  return m_panel->group_popup()->count() > 0 ? m_panel->group_popup()->currentIndex() + 1 : 0;
}

void MainWindow::enable_data_commands() {
  for (QMenu* menu : m_menus) {
    menu->setEnabled(true);
  }
  for (auto& [command, action] : m_actions) {
    action->setEnabled(command != app::Command::Undo && command != app::Command::Redo);
  }
  update_undo_actions();
  m_panel->output_device()->setEnabled(true);
}

app::OutputDevice MainWindow::output_device_selection() const {
  return static_cast<app::OutputDevice>(m_panel->output_device()->currentIndex() + 1);
}

MainWindow::~MainWindow() {
  // The loop closes its global file when it is destroyed; the windows go with this one.
  if (auto live = m_live_history.lock()) {
    live->release();
  }
  m_program.reset();
}

void MainWindow::build_menus() {
  menuBar()->setNativeMenuBar(false);
  QString used_top;
  std::map<std::string_view, QMenu*> by_title;
  std::map<QMenu*, QString> used_in;
  for (std::string_view title : app::menu_titles()) {
    QMenu* menu = menuBar()->addMenu(with_mnemonic(qs(title), used_top));
    // Every menu but FILE is of no use before data are loaded.
    menu->setEnabled(title == app::menu_titles().front());
    m_menus.push_back(menu);
    by_title[title] = menu;
  }
  used_top += QLatin1Char('h');  // HELP
  m_used_top = used_top;

  // The table's entries keep the letters their rows give; the program's own entries take
  // other letters of their menu.
  for (const app::CommandInfo& command : app::command_table()) {
    if (!command.menu.empty()) {
      used_in[by_title.at(command.menu)] += mnemonic_letters(command);
    }
  }

  // FILE starts with the entries that open any data file.
  QMenu* file = m_menus.front();
  QString& used_file = used_in[file];
  m_open_any = file->addAction(with_mnemonic(QStringLiteral("Open data file..."), used_file));
  m_open_any->setShortcut(QKeySequence::Open);
  m_open_any->setToolTip(QStringLiteral("Open a Verdane (.rh) or MARK (.inp) file, by its extension"));
  connect(m_open_any, &QAction::triggered, this, [this] { open_any(); });
  m_recent = file->addMenu(with_mnemonic(QStringLiteral("Open recent"), used_file));
  rebuild_recent_menu();
  file->addSeparator();

  for (const app::CommandInfo& command : app::command_table()) {
    if (command.menu.empty()) {
      continue;
    }
    QMenu* menu = by_title.at(command.menu);
    if (command.separator) {
      menu->addSeparator();
    }
    // The table's labels are written for a toolkit where "&&" shows one "&", as here.
    QAction* action = menu->addAction(with_mnemonic(qs(command.label), command.mnemonic));
    action->setData(command.code);
    action->setEnabled(!command.needs_data);
    if (command.command == app::Command::Undo) {
      action->setShortcut(QKeySequence::Undo);
    } else if (command.command == app::Command::Redo) {
      action->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    } else if (command.command == app::Command::Exit) {
      action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    const app::Command posted = command.command;
    connect(action, &QAction::triggered, this, [this, posted] { post(posted); });
    m_actions[posted] = action;
  }

  // The session entries go after the writers, before Exit.
  build_session_entries(file, used_in[file]);
  complete_mnemonics(file);

  // EDIT also copies the selected lines of a listing or of the data summary.
  if (QAction* undo = action(app::Command::Undo)) {
    QMenu* edit = qobject_cast<QMenu*>(undo->parent());
    if (edit == nullptr) {
      edit = m_menus.at(1);
    }
    m_copy = edit->addAction(with_mnemonic(QStringLiteral("Copy"), used_in[edit]));
    m_used_edit = used_in[edit];
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WindowShortcut);
    connect(m_copy, &QAction::triggered, this, [this] { copy(); });
  }
}

void MainWindow::build_help_menu() {
  QMenu* help = menuBar()->addMenu(QStringLiteral("&HELP"));
  m_menus.push_back(help);
  QString used;
  QAction* page = help->addAction(with_mnemonic(QStringLiteral("Help"), used));
  page->setShortcut(QKeySequence::HelpContents);
  connect(page, &QAction::triggered, this, [this] { post(app::Command::Help); });
  m_about = help->addAction(with_mnemonic(QStringLiteral("About TALLIX"), used));
  connect(m_about, &QAction::triggered, this, [this] { show_about(); });

  // F10 opens the first menu, as in most desktop programs.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [this] {
    if (!busy() && menuBar()->isEnabled()) {
      menuBar()->setActiveAction(menuBar()->actions().front());
    }
  });
}

void MainWindow::update_undo_actions() {
  // "Undo Recode strata", "Redo Recode strata": what the entry takes back or does again.
  const app::UndoLog& log = m_program->undo_log();
  const std::pair<app::Command, std::string> entries[] = {{app::Command::Undo, log.undo_label()},
                                                          {app::Command::Redo, log.redo_label()}};
  for (const auto& [command, what] : entries) {
    QAction* entry = action(command);
    if (entry == nullptr) {
      continue;
    }
    const bool can = m_program->loaded() && (command == app::Command::Undo ? log.can_undo() : log.can_redo());
    entry->setEnabled(can);
    QString label = qs(app::find_command(command).label);
    if (can && !what.empty()) {
      label += QLatin1Char(' ') + qs(what);
    }
    entry->setText(with_mnemonic(label, app::find_command(command).mnemonic));
  }
}

QAction* MainWindow::action(app::Command command) const {
  auto it = m_actions.find(command);
  return it == m_actions.end() ? nullptr : it->second;
}

void MainWindow::update_title() {
  if (!m_program->loaded()) {
    setWindowTitle(QString::fromLatin1(k_main_title));
    return;
  }
  QString name = QFileInfo(m_opened_path).fileName();
  if (name.isEmpty()) {
    name = qs(m_program->data().name);
  }
  setWindowTitle(name + QStringLiteral("[*] - ") + QString::fromLatin1(k_main_title));
  setWindowModified(m_program->undo_log().unwritten());
}

void MainWindow::remember_recent(const QString& path) {
  QSettings s = settings();
  QStringList recent = s.value(QStringLiteral("recent/files")).toStringList();
  const QString full = QFileInfo(path).absoluteFilePath();
  recent.removeAll(full);
  recent.prepend(full);
  while (recent.size() > k_recent_files) {
    recent.removeLast();
  }
  s.setValue(QStringLiteral("recent/files"), recent);
  rebuild_recent_menu();
}

void MainWindow::rebuild_recent_menu() {
  m_recent->clear();
  const QStringList recent = settings().value(QStringLiteral("recent/files")).toStringList();
  int n = 0;
  for (const QString& path : recent) {
    ++n;
    const QString number = n < 10 ? QStringLiteral("&%1 ").arg(n) : QString();
    QAction* entry = m_recent->addAction(number + QString(QFileInfo(path).fileName()).replace(QLatin1Char('&'), QLatin1String("&&")));
    entry->setToolTip(path);
    entry->setData(path);
    connect(entry, &QAction::triggered, this, [this, path] { open_path(path); });
  }
  m_recent->setEnabled(!recent.isEmpty());
}

void MainWindow::show_about() {
  QMessageBox::about(this, QStringLiteral("About TALLIX"), about_text());
}

void MainWindow::copy() {
  // What has the focus copies itself (a table as data, listing lines as text); else the
  // selected lines of the summary or the log-book, else those of the listing.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && m_results->isAncestorOf(focus) && m_results->copy_from(focus)) {
    return;
  }
  QString text;
  for (QListWidget* list : {summary_list(), logbook_list()}) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->isSelected()) {
        lines.push_back(list->item(i)->text());
      }
    }
    if (!lines.isEmpty() && (text.isEmpty() || list->hasFocus())) {
      text = lines.join(QLatin1Char('\n'));
    }
  }
  if (text.isEmpty()) {
    text = m_results->selected_text();
  }
  if (!text.isEmpty()) {
    QApplication::clipboard()->setText(text);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!busy() && urls.size() == 1 && urls.front().isLocalFile() && open_command_for(urls.front().toLocalFile())) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // What the drag was refused on entering is refused here too: one local data file.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (busy() || urls.size() != 1 || !urls.front().isLocalFile() || !open_command_for(urls.front().toLocalFile())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QString path = urls.front().toLocalFile();
  // Opened once the drop has finished, not inside the drag and drop machinery.
  QTimer::singleShot(0, this, [this, path] { open_path(path); });
}

void MainWindow::save_window_geometry() {
  QSettings s = settings();
  s.setValue(QStringLiteral("main/geometry"), saveGeometry());
  s.setValue(QStringLiteral("main/state"), saveState());
  s.setValue(QStringLiteral("results/splits"), m_results->save_splits());
  s.setValue(QStringLiteral("results/detached"), m_results_detached);
  if (m_results_detached) {
    s.setValue(QStringLiteral("results/geometry"), m_results->saveGeometry());
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy()) {
    event->ignore();  // a command is running; its own dialogs decide when it ends
    return;
  }
  if (!m_exited) {
    save_window_geometry();
    // Closing the window is Exit: the loop asks before unwritten data are lost, then
    // closes the global file and the results window.
    if (!m_runner->run_here(*m_program, app::Command::Exit).ended) {
      event->ignore();
      return;
    }
    m_exited = true;
  }
  m_runner->close_progress();
  for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
    box->close();
  }
  event->accept();
  QCoreApplication::quit();
}

}  // namespace tallix::gui
