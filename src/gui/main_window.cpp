#include "gui/main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/command_table.hpp"
#include "gui/results_window.hpp"

namespace tallix::gui {

namespace {

constexpr const char* k_main_title = "HANDLING CAPTURE-RECAPTURE DATA (TALLIX V2.0, 05/11/2002)";
constexpr const char* k_group_text = "Number of the selected group for Test => ";
constexpr const char* k_group_tip = "Select an integer between one and  the number of groups";
constexpr const char* k_output_text = "OUTPUT device";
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

// The central widget: places each control at a rectangle given in points from its lower
// left corner, and keeps it there when the window is resized.
class PointPanel : public QWidget {
 public:
  explicit PointPanel(QWidget* parent) : QWidget(parent) {}

  void place(QWidget* child, double x, double y, double w, double h) {
    m_places[child] = QRectF(x, y, w, h);
    layout_child(child, m_places[child]);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    for (const auto& [child, rect] : m_places) {
      layout_child(child, rect);
    }
  }

 private:
  void layout_child(QWidget* child, const QRectF& pt) {
    const double px = logicalDpiY() / 72.0;
    const int w = static_cast<int>(std::lround(pt.width() * px));
    const int h = static_cast<int>(std::lround(pt.height() * px));
    const int x = static_cast<int>(std::lround(pt.x() * px));
    const int y = height() - static_cast<int>(std::lround(pt.y() * px)) - h;
    child->setGeometry(x, y, w, h);
  }

  std::map<QWidget*, QRectF> m_places;
};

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
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 1280, 1024);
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

MainWindow::MainWindow(std::unique_ptr<DialogSource> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      m_program(std::make_unique<app::Program>(*this)),
      m_session(std::make_shared<ResultSession>()) {
  m_session->set_logbook_source([this] { return m_program ? m_program->logbook : Lines{}; });
  setObjectName(QStringLiteral("Fig1"));
  setWindowTitle(QString::fromLatin1(k_main_title));
  paint(this, QPalette::Window, k_window_grey);
  build_menus();
  build_controls();
  setGeometry(main_window_rect(screen_rect()));
}

MainWindow::~MainWindow() {
  // The loop closes its global file when it is destroyed; the windows go with this one.
  m_program.reset();
}

void MainWindow::build_menus() {
  menuBar()->setNativeMenuBar(false);
  std::map<std::string_view, QMenu*> by_title;
  for (std::string_view title : app::menu_titles()) {
    QMenu* menu = menuBar()->addMenu(qs(title));
    // Every menu but FILE is of no use before data are loaded.
    menu->setEnabled(title == app::menu_titles().front());
    m_menus.push_back(menu);
    by_title[title] = menu;
  }
  for (const app::CommandInfo& command : app::command_table()) {
    if (command.menu.empty()) {
      continue;
    }
    QMenu* menu = by_title.at(command.menu);
    if (command.separator) {
      menu->addSeparator();
    }
    // The table's labels are written for a toolkit where "&&" shows one "&", as here.
    QAction* action = menu->addAction(qs(command.label));
    action->setData(command.code);
    action->setEnabled(!command.needs_data);
    if (command.code == app::k_code_undo) {
      action->setShortcut(QKeySequence::Undo);
    }
    const int code = command.code;
    connect(action, &QAction::triggered, this, [this, code] { post(code); });
    m_actions[code] = action;
  }
}

void MainWindow::build_controls() {
  auto* panel = new PointPanel(this);
  m_panel = panel;
  panel->setAutoFillBackground(true);
  paint(panel, QPalette::Window, k_window_grey);
  // The controls are small (55 x 15 points); a small font keeps their texts whole.
  QFont small = panel->font();
  small.setPointSize(8);
  panel->setFont(small);
  setCentralWidget(panel);

  auto button = [this, panel](int code, double x) {
    const app::CommandInfo* command = app::find_command(code);
    auto* b = new QPushButton(qs(command->label), panel);
    paint(b, QPalette::Button, k_control_grey);
    panel->place(b, x, 20, 55, 15);
    connect(b, &QPushButton::clicked, this, [this, code] { post(code); });
    return b;
  };
  m_logbook_button = button(app::k_code_logbook, 185);
  m_help_button = button(app::k_code_help, 105);

  m_output_device = new QComboBox(panel);
  m_output_device->setObjectName(QStringLiteral("output_device"));
  m_output_device->addItems(k_output_devices);
  m_output_device->setCurrentIndex(0);
  m_output_device->setEnabled(false);
  paint(m_output_device, QPalette::Button, k_control_grey);
  panel->place(m_output_device, 25, 20, 55, 15);
  // Any choice posts, the same entry again too: choosing "New global file" again closes
  // the current file and asks for a new one.
  connect(m_output_device, &QComboBox::activated, this, [this] { post(app::k_code_output_device); });

  m_output_device_text = new QLabel(QString::fromLatin1(k_output_text), panel);
  m_output_device_text->setAutoFillBackground(true);
  m_output_device_text->setAlignment(Qt::AlignCenter);
  m_output_device_text->setWordWrap(true);
  paint(m_output_device_text, QPalette::Window, k_control_grey);
  panel->place(m_output_device_text, 25, 45, 55, 20);
}

void MainWindow::create_summary_panel() {
  auto* panel = static_cast<PointPanel*>(m_panel);

  m_group_text = new QLabel(QString::fromLatin1(k_group_text), panel);
  m_group_text->setAutoFillBackground(true);
  m_group_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_group_text->setWordWrap(true);
  paint(m_group_text, QPalette::Window, Qt::white);
  panel->place(m_group_text, 2, 115, 130, 18);

  m_group_popup = new QComboBox(panel);
  m_group_popup->setObjectName(QStringLiteral("group_popup"));
  m_group_popup->setToolTip(QString::fromLatin1(k_group_tip));
  paint(m_group_popup, QPalette::Button, k_control_grey);
  panel->place(m_group_popup, 140, 115, 30, 18);

  // Posts a code no command handles: the loop only repeats its display step.
  m_summary_help = new QPushButton(QStringLiteral("Help"), panel);
  m_summary_help->setObjectName(QStringLiteral("summary_help"));
  paint(m_summary_help, QPalette::Button, k_control_grey);
  panel->place(m_summary_help, 105, 20, 55, 15);
  connect(m_summary_help, &QPushButton::clicked, this, [this] { post(app::k_code_summary_help); });

  m_summary_list = new QListWidget(panel);
  m_summary_list->setObjectName(QStringLiteral("listag"));
  m_summary_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  paint(m_summary_list, QPalette::Base, Qt::white);
  panel->place(m_summary_list, 2, 135, 160, 100);

  for (QWidget* w : {static_cast<QWidget*>(m_group_text), static_cast<QWidget*>(m_group_popup),
                     static_cast<QWidget*>(m_summary_help), static_cast<QWidget*>(m_summary_list)}) {
    w->show();
    w->raise();
  }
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
  const bool go_on = m_program->post(code);
  m_busy = false;
  if (QAction* undo = action(app::k_code_undo)) {
    undo->setEnabled(m_program->undo_log.can_undo());
  }
  if (!go_on) {
    m_exited = true;
    close();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    event->ignore();  // a command is running; its own dialogs decide when it ends
    return;
  }
  if (!m_exited) {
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
  return m_dialogs->open_file(this, request);
}

std::optional<std::string> MainWindow::save_file(const app::FileRequest& request) {
  return m_dialogs->save_file(this, request);
}

std::optional<std::vector<std::string>> MainWindow::input(const app::InputRequest& request) {
  return m_dialogs->input(this, request);
}

bool MainWindow::confirm(const std::string& title, const std::string& question) {
  return m_dialogs->confirm(this, title, question);
}

void MainWindow::message(app::Caption caption, const std::string& text) {
  // The box does not wait: the command goes on and the box stays until closed.
  auto* box = new QMessageBox(icon_of(caption), QString::fromLatin1(app::caption_text(caption)), qs(text),
                              QMessageBox::Ok, this);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void MainWindow::show_listing(const std::string& title, const Lines& lines) {
  if (!m_results) {
    m_results = new ResultsWindow(this, [this] { results_window_closed(); }, m_session);
    m_results->setGeometry(results_window_rect(screen_rect()));
  }
  m_results->show_listing(title, lines);
  if (!m_results->isVisible()) {
    m_results->show();
  }
}

void MainWindow::show_result(const results::CommandResult& result) {
  if (!m_results) {
    m_session->add_result(result);
    return;
  }
  m_results->show_result(result);
}

void MainWindow::results_window_closed() {
  m_results = nullptr;
  // Posted once the close has finished, so that the next listing builds a new window.
  QTimer::singleShot(0, this, [this] { post(app::k_code_results_closed); });
}

void MainWindow::close_results_window() {
  if (m_results) {
    ResultsWindow* window = m_results;
    m_results = nullptr;
    window->dismiss();
  }
}

void MainWindow::show_summary(const app::SummaryView& summary) {
  if (m_group_popup == nullptr) {
    create_summary_panel();
  }
  m_session->set_summary(summary.lines, m_program->data.name);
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
}

int MainWindow::group_selection() { return m_group_popup != nullptr ? m_group_popup->currentIndex() + 1 : 0; }

void MainWindow::enable_data_commands() {
  for (QMenu* menu : m_menus) {
    menu->setEnabled(true);
  }
  for (auto& [code, action] : m_actions) {
    action->setEnabled(code != app::k_code_undo || m_program->undo_log.can_undo());
  }
  m_output_device->setEnabled(true);
}

int MainWindow::output_device_selection() { return m_output_device->currentIndex() + 1; }

void MainWindow::console(const std::string& line) { std::cout << line << std::endl; }

void MainWindow::progress_open(const std::string& message) {
  progress_close();
  m_progress = new QProgressDialog(qs(message), QString(), 0, 1000, this);
  m_progress->setWindowTitle(QStringLiteral("TALLIX"));
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  m_progress->setValue(0);
  m_progress->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::progress_set(double fraction) {
  if (!m_progress) {
    return;
  }
  const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
  m_progress->setValue(static_cast<int>(std::lround(f * 1000)));
  // The command runs on this thread: let the window repaint, but take no clicks until
  // the command is over.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::progress_close() {
  if (m_progress) {
    m_progress->close();
    m_progress->deleteLater();
    m_progress = nullptr;
  }
}

void MainWindow::run_help(const std::string& command_line) {
  if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), qs(command_line)})) {
    message(app::Caption::Error, " Cannot run the help command: " + command_line);
  }
}

}  // namespace tallix::gui
