// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <type_traits>

#include "app/command_table.hpp"
#include "common/stop.hpp"
#include "gui/cpu_state.hpp"
#include "gui/import_dialog.hpp"
#include "gui/help_browser.hpp"
#include "gui/results_window.hpp"

namespace tallix::gui {

namespace {

constexpr const char* k_main_title = "HANDLING CAPTURE-RECAPTURE DATA (TALLIX V2.0, 05/11/2002)";
constexpr const char* k_group_text = "Number of the selected group for Test => ";
constexpr const char* k_group_tip = "Select an integer between one and  the number of groups";
constexpr const char* k_output_text = "OUTPUT device";
constexpr const char* k_empty_hint = "Open a data file (Ctrl+O) or drop one here";
constexpr int k_recent_files = 8;
const QStringList k_output_devices{QStringLiteral("Screen"), QStringLiteral("Single step file"),
                                   QStringLiteral("New global file")};

// Grey 0.8 of the window, grey 192/255 of its controls.
const QColor k_window_grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
const QColor k_control_grey = QColor(192, 192, 192);

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

QMessageBox::Icon icon_of(app::Caption caption) {
  switch (caption) {
    case app::Caption::Error:
      return QMessageBox::Critical;
    case app::Caption::Message:
      return QMessageBox::Information;
    case app::Caption::Warning:
    case app::Caption::WarningUpper:
      return QMessageBox::Warning;
  }
  return QMessageBox::Critical;
}

QRect screen_rect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QSettings settings() { return QSettings(QStringLiteral("TALLIX"), QStringLiteral("tallix")); }

// A rectangle at least as large as `minimum`, kept on the screen.
QRect fitted(QRect rect, const QSize& minimum, const QRect& screen) {
  rect.setSize(rect.size().expandedTo(minimum).boundedTo(screen.size()));
  rect.moveLeft(std::clamp(rect.left(), screen.left(), std::max(screen.left(), screen.right() - rect.width())));
  rect.moveTop(std::clamp(rect.top(), screen.top(), std::max(screen.top(), screen.bottom() - rect.height())));
  return rect;
}

// Runs f on the GUI thread and returns its value: at once when called there, else handed
// to the GUI thread's event loop while the calling thread waits.
template <typename F>
auto on_gui(QObject* context, F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (QThread::currentThread() == context->thread()) {
    return f();
  }
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
  } else {
    std::optional<R> out;
    QMetaObject::invokeMethod(context, [&out, &f] { out.emplace(f()); }, Qt::BlockingQueuedConnection);
    return std::move(*out);
  }
}

}  // namespace

QRect main_window_rect(const QRect& screen) {
  const int w = screen.width() / 2;
  const int h = screen.height() / 2;
  const int bottom = static_cast<int>(screen.height() / 2.3);
  return {screen.x(), screen.y() + screen.height() - bottom - h, w, h};
}

QRect results_window_rect(const QRect& screen) {
  return {screen.x() + 1 + screen.width() / 2, main_window_rect(screen).y(), screen.width() / 4, screen.height() / 2};
}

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

std::optional<int> open_code_for(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("rh")) {
    return 11;
  }
  if (suffix == QLatin1String("inp")) {
    return 110;
  }
  if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv")) {
    return app::k_code_import_table;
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
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      m_program(std::make_unique<app::Program>(*this)),
      m_session(std::make_shared<ResultSession>()) {
  setObjectName(QStringLiteral("Fig1"));
  setWindowTitle(QString::fromLatin1(k_main_title));
  paint(this, QPalette::Window, k_window_grey);
  setAcceptDrops(true);
  build_menus();
  build_help_menu();
  build_controls();
  install_help_key(this);
  statusBar()->showMessage(QString::fromLatin1(k_empty_hint));

  m_working_timer = new QTimer(this);
  m_working_timer->setSingleShot(true);
  m_working_timer->setInterval(400);
  connect(m_working_timer, &QTimer::timeout, this, [this] { show_working(m_running_label); });

  const QRect screen = screen_rect();
  const QByteArray saved = settings().value(QStringLiteral("main/geometry")).toByteArray();
  if (saved.isEmpty() || !restoreGeometry(saved)) {
    // Half the screen, or more when the font needs it: every menu title and control whole.
    const QSize needed = sizeHint().expandedTo(QSize(menuBar()->sizeHint().width(), 0));
    setGeometry(fitted(main_window_rect(screen), needed, screen));
  }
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
    QAction* action = menu->addAction(with_mnemonic(qs(command.label), used_in[menu]));
    action->setData(command.code);
    action->setEnabled(!command.needs_data);
    if (command.code == app::k_code_undo) {
      action->setShortcut(QKeySequence::Undo);
    } else if (command.code == app::k_code_exit) {
      action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    const int code = command.code;
    connect(action, &QAction::triggered, this, [this, code] { post(code); });
    m_actions[code] = action;
  }

  // EDIT also copies the selected lines of a listing or of the data summary.
  if (QAction* undo = action(app::k_code_undo)) {
    QMenu* edit = qobject_cast<QMenu*>(undo->parent());
    if (edit == nullptr) {
      edit = m_menus.at(1);
    }
    m_copy = edit->addAction(with_mnemonic(QStringLiteral("Copy"), used_in[edit]));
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
  connect(page, &QAction::triggered, this, [this] { post(app::k_code_help); });
  m_about = help->addAction(with_mnemonic(QStringLiteral("About TALLIX"), used));
  connect(m_about, &QAction::triggered, this, [this] { show_about(); });

  // F10 opens the first menu, as in most desktop programs.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [this] {
    if (!m_busy && menuBar()->isEnabled()) {
      menuBar()->setActiveAction(menuBar()->actions().front());
    }
  });
}

void MainWindow::build_controls() {
  auto* panel = new QWidget(this);
  panel->setAutoFillBackground(true);
  paint(panel, QPalette::Window, k_window_grey);
  setCentralWidget(panel);
  auto* layout = new QVBoxLayout(panel);

  // Before any data: what to do first.
  m_empty_hint = new QLabel(QString::fromLatin1(k_empty_hint), panel);
  m_empty_hint->setObjectName(QStringLiteral("empty_hint"));
  m_empty_hint->setAlignment(Qt::AlignCenter);
  m_empty_hint->setWordWrap(true);
  QFont hint_font = m_empty_hint->font();
  hint_font.setPointSizeF(hint_font.pointSizeF() * 1.3);
  m_empty_hint->setFont(hint_font);
  layout->addWidget(m_empty_hint, 1);

  // The data summary goes here at the first Open.
  m_summary_panel = new QWidget(panel);
  m_summary_panel->setVisible(false);
  layout->addWidget(m_summary_panel, 1);

  // The controls along the bottom, in reading order: OUTPUT device, Help, Log-book.
  auto* bottom = new QGridLayout;
  layout->addLayout(bottom);

  m_output_device_text = new QLabel(QString::fromLatin1(k_output_text), panel);
  m_output_device_text->setAutoFillBackground(true);
  m_output_device_text->setAlignment(Qt::AlignCenter);
  paint(m_output_device_text, QPalette::Window, k_control_grey);

  m_output_device = new QComboBox(panel);
  m_output_device->setObjectName(QStringLiteral("output_device"));
  m_output_device->addItems(k_output_devices);
  m_output_device->setCurrentIndex(0);
  m_output_device->setEnabled(false);
  m_output_device->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_output_device->setToolTip(QStringLiteral(
      "Where listings go besides the results window: nowhere else (Screen), a file asked for each "
      "listing (Single step file), or one file for every listing (New global file)"));
  paint(m_output_device, QPalette::Button, k_control_grey);
  m_output_device_text->setBuddy(m_output_device);
  // Any choice posts, the same entry again too: choosing "New global file" again closes
  // the current file and asks for a new one.
  connect(m_output_device, &QComboBox::activated, this, [this] { post(app::k_code_output_device); });

  // The mnemonics of the controls keep clear of the menus' (Alt+F, Alt+E, ...).
  QString used = m_used_top;
  m_output_device_text->setText(with_mnemonic(m_output_device_text->text(), used));
  auto button = [this, panel, &used](int code, const QString& tip) {
    const app::CommandInfo* command = app::find_command(code);
    auto* b = new QPushButton(with_mnemonic(qs(command->label), used), panel);
    b->setToolTip(tip);
    paint(b, QPalette::Button, k_control_grey);
    connect(b, &QPushButton::clicked, this, [this, code] { post(code); });
    return b;
  };
  m_help_button =
      button(app::k_code_help, QStringLiteral("Open the help: what each test checks and what to do next (F1)"));
  m_logbook_button = button(app::k_code_logbook, QStringLiteral("List the transformations done since the last Open"));
  m_used_controls = used;

  bottom->addWidget(m_output_device_text, 0, 0);
  bottom->addWidget(m_output_device, 1, 0);
  bottom->addWidget(m_help_button, 1, 1);
  bottom->addWidget(m_logbook_button, 1, 2);
  bottom->setColumnStretch(3, 1);
  setTabOrder(m_output_device, m_help_button);
  setTabOrder(m_help_button, m_logbook_button);
}

void MainWindow::create_summary_panel() {
  auto* layout = new QVBoxLayout(m_summary_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);

  m_group_text = new QLabel(with_mnemonic(QString::fromLatin1(k_group_text), m_used_controls), m_summary_panel);
  m_group_text->setAutoFillBackground(true);
  m_group_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  paint(m_group_text, QPalette::Window, Qt::white);
  row->addWidget(m_group_text);

  m_group_popup = new QComboBox(m_summary_panel);
  m_group_popup->setObjectName(QStringLiteral("group_popup"));
  m_group_popup->setToolTip(QString::fromLatin1(k_group_tip));
  m_group_popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  paint(m_group_popup, QPalette::Button, k_control_grey);
  m_group_text->setBuddy(m_group_popup);
  row->addWidget(m_group_popup);
  row->addStretch(1);

  m_summary_list = new QListWidget(m_summary_panel);
  m_summary_list->setObjectName(QStringLiteral("listag"));
  m_summary_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_summary_list->setToolTip(QStringLiteral("The data set held; select lines and press Ctrl+C to copy them"));
  paint(m_summary_list, QPalette::Base, Qt::white);
  // Six lines, whatever the font and the screen.
  const int line = m_summary_list->fontMetrics().lineSpacing();
  m_summary_list->setMinimumHeight(6 * line + 2 * m_summary_list->frameWidth() + line / 2);
  layout->addWidget(m_summary_list, 1);

  // Reading order: the group pop-up, the summary, then the controls along the bottom.
  setTabOrder(m_group_popup, m_summary_list);
  setTabOrder(m_summary_list, m_output_device);
  m_empty_hint->setVisible(false);
  m_summary_panel->setVisible(true);
}

QAction* MainWindow::action(int code) const {
  auto it = m_actions.find(code);
  return it == m_actions.end() ? nullptr : it->second;
}

void MainWindow::post(int code) {
  if (m_busy || m_exited) {
    return;
  }
  m_busy = true;
  m_stop.store(false);
  m_waited_ns = 0;
  // The command may change the data set that the History listing shown reads.
  if (auto live = m_live_history.lock()) {
    live->detach();
  }
  m_live_history.reset();
  const std::uint64_t opened_before = m_program->undo_log.opened_count();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  menuBar()->setEnabled(false);
  centralWidget()->setEnabled(false);
  const app::CommandInfo* command = app::find_command(code);
  m_running_label =
      command != nullptr ? QString(qs(command->label)).replace(QLatin1String("&&"), QLatin1String("&")) : QString();
  m_working_timer->start();

  QElapsedTimer clock;
  clock.start();
  bool go_on = true;
  QEventLoop loop;
  QThread* worker = QThread::create([this, code, &go_on] {
    clear_avx_upper_state();
    StopScope scope(&m_stop);
    go_on = m_program->post(code);
  });
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker->start();
  loop.exec();
  worker->wait();
  delete worker;

  m_working_timer->stop();
  if (m_progress && m_progress->property("working").toBool()) {
    progress_close();
  }
  QApplication::restoreOverrideCursor();
  menuBar()->setEnabled(true);
  centralWidget()->setEnabled(true);
  m_busy = false;
  if (m_program->undo_log.opened_count() != opened_before) {
    m_opened_path = m_chosen_path;
    if (!m_opened_path.isEmpty()) {
      remember_recent(m_opened_path);
    }
  }
  // The status bar gives the command's own time, not the user's in its dialogs.
  command_done(code, static_cast<double>(clock.nsecsElapsed() - m_waited_ns) * 1e-9);
  if (!go_on) {
    m_exited = true;
    close();
  }
}

void MainWindow::command_done(int code, double seconds) {
  if (QAction* undo = action(app::k_code_undo)) {
    undo->setEnabled(m_program->loaded && m_program->undo_log.can_undo());
  }
  update_title();
  const app::CommandInfo* command = app::find_command(code);
  if (command != nullptr && code != app::k_code_exit) {
    const QString label = QString(qs(command->label)).replace(QLatin1String("&&"), QLatin1String("&")).trimmed();
    // A Cancel pressed after the work's last poll does not stop it: say what happened.
    // A bootstrap stopped part-way keeps its replicates: say so rather than "done".
    const QString how = m_program->last_stopped            ? QStringLiteral("cancelled")
                        : !m_program->last_partial.empty() ? qs(m_program->last_partial)
                                                           : QStringLiteral("done");
    statusBar()->showMessage(QStringLiteral("%1: %2 at %3 (%4 s)")
                                 .arg(label, how, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")))
                                 .arg(seconds, 0, 'f', 2));
  }
}

void MainWindow::update_title() {
  if (!m_program->loaded) {
    setWindowTitle(QString::fromLatin1(k_main_title));
    return;
  }
  QString name = QFileInfo(m_opened_path).fileName();
  if (name.isEmpty()) {
    name = qs(m_program->data.name);
  }
  setWindowTitle(name + QStringLiteral("[*] - ") + QString::fromLatin1(k_main_title));
  setWindowModified(m_program->undo_log.unwritten());
}

void MainWindow::open_path(const QString& path) {
  if (m_busy || m_exited) {
    return;
  }
  std::optional<int> code = open_code_for(path);
  if (!code) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("TALLIX"),
                    QStringLiteral("Is %1 a Verdane file or a MARK file?").arg(QFileInfo(path).fileName()),
                    QMessageBox::Cancel, this);
    QPushButton* verdane = box.addButton(QStringLiteral("&Verdane (.rh)"), QMessageBox::AcceptRole);
    QPushButton* mark = box.addButton(QStringLiteral("&MARK (.inp)"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == verdane) {
      code = 11;
    } else if (box.clickedButton() == mark) {
      code = 110;
    } else {
      return;
    }
  }
  m_pending_open = path.toStdString();
  post(*code);
  m_pending_open.reset();
}

void MainWindow::open_any() {
  if (m_busy || m_exited) {
    return;
  }
  const std::string folder = m_program->maindir;
  auto path = m_dialogs->open_file(this, {"Open a data file", "*.rh *.inp", folder, ""});
  if (path) {
    open_path(qs(*path));
  }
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
  QString text;
  if (m_results && m_results->isActiveWindow()) {
    text = m_results->selected_text();
  }
  if (text.isEmpty() && m_summary_list != nullptr) {
    QStringList lines;
    for (int i = 0; i < m_summary_list->count(); ++i) {
      if (m_summary_list->item(i)->isSelected()) {
        lines.push_back(m_summary_list->item(i)->text());
      }
    }
    text = lines.join(QLatin1Char('\n'));
  }
  if (text.isEmpty() && m_results) {
    text = m_results->selected_text();
  }
  if (!text.isEmpty()) {
    QApplication::clipboard()->setText(text);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!m_busy && urls.size() == 1 && urls.front().isLocalFile() && open_code_for(urls.front().toLocalFile())) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // What the drag was refused on entering is refused here too: one local data file.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (m_busy || urls.size() != 1 || !urls.front().isLocalFile() || !open_code_for(urls.front().toLocalFile())) {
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
  if (m_results) {
    s.setValue(QStringLiteral("results/geometry"), m_results->saveGeometry());
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    event->ignore();  // a command is running; its own dialogs decide when it ends
    return;
  }
  if (!m_exited) {
    save_window_geometry();
    // Closing the window is Exit: the loop asks before unwritten data are lost, then
    // closes the global file and the results window.
    m_busy = true;
    const bool go_on = m_program->post(app::k_code_exit);
    m_busy = false;
    if (go_on) {
      event->ignore();
      return;
    }
    m_exited = true;
  }
  progress_close();
  for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
    box->close();
  }
  event->accept();
  QCoreApplication::quit();
}

std::optional<std::string> MainWindow::open_file(const app::FileRequest& request) {
  return on_gui(this, [this, &request]() -> std::optional<std::string> {
    std::optional<std::string> path;
    if (m_pending_open) {
      path = std::move(m_pending_open);
      m_pending_open.reset();
    } else {
      const WaitingForUser waiting(*this);
      path = m_dialogs->open_file(this, request);
    }
    if (path && request.title == "file with capture histories ") {
      m_chosen_path = qs(*path);
    }
    return path;
  });
}

std::optional<std::string> MainWindow::save_file(const app::FileRequest& request) {
  return on_gui(this, [this, &request] {
    const WaitingForUser waiting(*this);
    return m_dialogs->save_file(this, request);
  });
}

std::optional<std::vector<std::string>> MainWindow::input(const app::InputRequest& request) {
  return on_gui(this, [this, &request] {
    const WaitingForUser waiting(*this);
    return m_dialogs->input(this, request);
  });
}

bool MainWindow::confirm(const std::string& title, const std::string& question) {
  return on_gui(this, [this, &title, &question] {
    const WaitingForUser waiting(*this);
    return m_dialogs->confirm(this, title, question);
  });
}

std::optional<Index> MainWindow::mark_layout(const app::MarkLayoutRequest& request) {
  if (!m_dialogs->shows_previews()) {
    return UiPort::mark_layout(request);  // its input dialogs wait for the user themselves
  }
  return on_gui(this, [this, &request] {
    const WaitingForUser waiting(*this);
    return ask_mark_layout(this, request);
  });
}

bool MainWindow::warn_before_loading(const std::string& text) {
  if (!m_dialogs->shows_previews()) {
    return UiPort::warn_before_loading(text);
  }
  return on_gui(this, [this, &text] {
    const WaitingForUser waiting(*this);
    return ask_load_despite(this, text);
  });
}

MainWindow::WaitingForUser::WaitingForUser(MainWindow& window) : m_window(window) {
  // The command waits for the user, not the other way round: no working window and no
  // busy cursor over the dialog.
  m_window.m_working_timer->stop();
  if (m_window.m_progress && m_window.m_progress->property("working").toBool()) {
    m_window.progress_close();
  }
  m_cursor = QApplication::overrideCursor() != nullptr;
  if (m_cursor) {
    QApplication::restoreOverrideCursor();
  }
  m_clock.start();
}

MainWindow::WaitingForUser::~WaitingForUser() {
  m_window.m_waited_ns += m_clock.nsecsElapsed();
  if (m_cursor) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  if (m_window.m_busy) {
    m_window.m_working_timer->start();
  }
}

void MainWindow::message(app::Caption caption, const std::string& text) {
  on_gui(this, [this, caption, &text] {
    // The box does not wait: the command goes on and the box stays until closed.
    auto* box = new QMessageBox(icon_of(caption), QString::fromLatin1(app::caption_text(caption)), qs(text),
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
  });
}

ResultsWindow* MainWindow::results_window_to_show() {
  if (!m_results) {
    m_results = new ResultsWindow(this, [this] { results_window_closed(); }, m_session);
    const QRect screen = screen_rect();
    const QByteArray saved = settings().value(QStringLiteral("results/geometry")).toByteArray();
    if (saved.isEmpty() || !m_results->restoreGeometry(saved)) {
      // Right of the main window, as far as the screen allows, and as large as its widest
      // tables need.
      QRect rect = results_window_rect(screen);
      rect.moveLeft(std::max(rect.left(), frameGeometry().right() + 1));
      rect = fitted(rect, m_results->sizeHint(), screen);
      // When the screen is too narrow for both side by side, the results window starts
      // below the main window's menu bar (and its own title bar below that), so the main
      // window's title bar, close button and menus stay in reach.
      if (rect.left() <= frameGeometry().right()) {
        const int title_bar = geometry().top() - frameGeometry().top();
        const int below_menus = menuBar()->mapToGlobal(QPoint(0, menuBar()->height())).y() + title_bar;
        if (rect.top() < below_menus) {
          rect.setTop(below_menus);
          rect.setBottom(std::min(rect.bottom(), screen.bottom()));
        }
      }
      m_results->setGeometry(rect);
    }
  }
  return m_results;
}

void MainWindow::show_listing(const std::string& title, const Lines& lines) {
  on_gui(this, [this, &title, &lines] {
    m_session->set_logbook(m_program->logbook);  // the command that shows it waits
    ResultsWindow* results = results_window_to_show();
    results->show_listing(title, lines);
    if (!results->isVisible()) {
      results->show();
    }
  });
}

void MainWindow::show_history(const data::HistorySet& data) {
  // Lines made as the listing shows them, from the data set held until the next command
  // (post() has the listing take its copy then): a large file opens without half a
  // million strings being built, nor its data copied.
  auto source = std::make_shared<HistoryLines>(data);
  on_gui(this, [this, &source] {
    m_live_history = source;
    ResultsWindow* results = results_window_to_show();
    results->show_listing("History", source);
    if (!results->isVisible()) {
      results->show();
    }
  });
}

void MainWindow::show_result(const results::CommandResult& result) {
  on_gui(this, [this, &result] {
    if (!m_results) {
      m_session->add_result(result);
      return;
    }
    m_results->show_result(result);
  });
}

void MainWindow::results_window_closed() {
  if (m_results) {
    settings().setValue(QStringLiteral("results/geometry"), m_results->saveGeometry());
  }
  m_results = nullptr;
  // Posted once the close has finished, so that the next listing builds a new window.
  QTimer::singleShot(0, this, [this] { post(app::k_code_results_closed); });
}

void MainWindow::close_results_window() {
  on_gui(this, [this] {
    if (m_results) {
      ResultsWindow* window = m_results;
      m_results = nullptr;
      window->dismiss();
    }
  });
}

void MainWindow::show_summary(const app::SummaryView& summary) {
  on_gui(this, [this, &summary] {
    if (m_group_popup == nullptr) {
      create_summary_panel();
    }
    m_session->set_summary(summary.lines, m_program->data.name);
    m_session->set_logbook(m_program->logbook);
    const data::HistorySet& d = m_program->data;
    m_session->set_data({d.name, d.kind_file, static_cast<long long>(d.K()), static_cast<long long>(d.g()), d.nsite,
                         d.group != 0});
    QStringList lines;
    for (const auto& line : summary.lines) {
      lines.push_back(qs(line));
    }
    m_summary_list->clear();
    m_summary_list->addItems(lines);
    m_summary_list->clearSelection();
    m_summary_list->setCurrentRow(-1);
    QStringList entries;
    for (const auto& entry : summary.group_entries) {
      entries.push_back(qs(entry));
    }
    m_group_popup->clear();
    m_group_popup->addItems(entries);
    m_group_popup->setCurrentIndex(0);
  });
}

int MainWindow::group_selection() {
  return on_gui(this, [this] { return m_group_popup != nullptr ? m_group_popup->currentIndex() + 1 : 0; });
}

void MainWindow::enable_data_commands() {
  on_gui(this, [this] {
    for (QMenu* menu : m_menus) {
      menu->setEnabled(true);
    }
    for (auto& [code, action] : m_actions) {
      action->setEnabled(code != app::k_code_undo || m_program->undo_log.can_undo());
    }
    m_output_device->setEnabled(true);
  });
}

app::OutputDevice MainWindow::output_device_selection() {
  return on_gui(this, [this] { return static_cast<app::OutputDevice>(m_output_device->currentIndex() + 1); });
}

void MainWindow::console(const std::string& line) { std::cout << line << std::endl; }

void MainWindow::show_working(const QString& text) {
  if (m_progress || !m_busy) {
    return;
  }
  // Long work without a progress of its own: a window that says so and can stop it.
  m_progress = new QProgressDialog(text.isEmpty() ? QStringLiteral("Working...") : text + QStringLiteral("..."),
                                   QStringLiteral("Cancel"), 0, 0, this);
  m_progress->setProperty("working", true);
  m_progress->setWindowTitle(QStringLiteral("TALLIX"));
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  connect(m_progress, &QProgressDialog::canceled, this, [this] { request_stop(); });
  m_progress->show();
}

void MainWindow::progress_open(const std::string& message) {
  on_gui(this, [this, &message] {
    progress_close();
    m_progress = new QProgressDialog(qs(message), QStringLiteral("Cancel"), 0, 1000, this);
    m_progress->setWindowTitle(QStringLiteral("TALLIX"));
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] { request_stop(); });
    m_progress->show();
  });
}

void MainWindow::progress_set(double fraction) {
  on_gui(this, [this, fraction] {
    if (!m_progress) {
      return;
    }
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    m_progress->setValue(static_cast<int>(std::lround(f * 1000)));
  });
}

void MainWindow::progress_close() {
  on_gui(this, [this] {
    if (m_progress) {
      // Closing the window is not a Cancel.
      disconnect(m_progress, &QProgressDialog::canceled, this, nullptr);
      m_progress->close();
      m_progress->deleteLater();
      m_progress = nullptr;
    }
  });
}

void MainWindow::run_help(const std::string& command_line) {
  on_gui(this, [this, &command_line] {
    // The help browser of the program, unless the help command was set to something else.
    const char* setting = std::getenv("TALLIX_HELP_COMMAND");
    if ((setting == nullptr || *setting == '\0') && command_line == app::default_help_command()) {
      show_help();
      return;
    }
    // A help that cannot start says where the page is, so that it can be opened by hand.
    const QString page = qs(app::help_page());
    // Not a child of the window: a browser still open when the program ends is left alone.
    auto* process = new QProcess;
    auto fail = [this, page] {
      message(app::Caption::Error, (QStringLiteral(" The help could not be shown. The help page is ") + page).toStdString());
    };
    connect(process, &QProcess::errorOccurred, this, [process, fail](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart) {
        fail();
        process->deleteLater();
      }
    });
    connect(process, &QProcess::finished, this, [process, fail](int code, QProcess::ExitStatus status) {
      if (status != QProcess::NormalExit || code != 0) {
        fail();
      }
      process->deleteLater();
    });
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), qs(command_line)});
  });
}

}  // namespace tallix::gui
