// SPDX-License-Identifier: GPL-3.0-or-later
// tallix-screenshots OUTDIR [DATA-FILE] [CODE]: starts the desktop program, opens a MARK
// data file (examples/dipper.inp by default) through its Open entry with scripted dialog
// answers, selects every group, runs one command (TEST3.SR by default; CODE as the command table numbers it) and saves
// PNG pictures of the workspace: the data panel beside the result's table (its first
// component selected, with the table that component was tested on), the same with the
// P-value plot, the same under a dark colour scheme, and the whole screen with the
// GOODNESS-OF-FIT menu open. Run it under a display; scripts/screenshots.sh uses Xvfb.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/command_table.hpp"
#include "app/scripted_ui.hpp"
#include "gui/main_window.hpp"
#include "gui/results_window.hpp"
#include "gui/scripted_dialogs.hpp"

namespace {

// Lets the window system map and paint the windows.
void wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

bool save(const QPixmap& picture, const QString& path) {
  if (picture.isNull() || !picture.save(path, "PNG")) {
    std::cerr << "tallix-screenshots: cannot save " << path.toStdString() << '\n';
    return false;
  }
  std::cout << path.toStdString() << '\n';
  return true;
}

// A dark colour scheme, as a desktop's dark theme sets it.
QPalette dark_palette() {
  QPalette p;
  const QColor window(45, 45, 48), base(30, 30, 30), text(235, 235, 235), button(55, 55, 60);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(110, 170, 255));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 140, 140));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 140, 140));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 140, 140));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::cerr << "Usage: tallix-screenshots OUTDIR [DATA-FILE] [CODE]\n";
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const std::string data = argc > 2 ? argv[2] : "examples/dipper.inp";
  const std::optional<tallix::app::Command> command =
      argc > 3 ? tallix::app::command_of_code(std::atoi(argv[3])) : tallix::app::Command::Test3SR;

  tallix::app::ScriptedUi answers;
  tallix::gui::MainWindow window(std::make_unique<tallix::gui::ScriptedDialogs>(answers));
  window.show();
  wait(300);

  answers.set_answers({data, "0"});
  window.action(tallix::app::Command::OpenMark)->trigger();
  if (!window.program().loaded()) {
    std::cerr << "tallix-screenshots: could not open " << data << '\n';
    return 1;
  }
  QComboBox* groups = window.group_popup();
  groups->setCurrentIndex(groups->count() - 1);  // "all"
  answers.set_answers({});
  if (QAction* entry = command ? window.action(*command) : nullptr) {
    entry->trigger();
  }
  wait(500);

  tallix::gui::ResultsWindow* results = window.results_window();
  results->tabs()->setCurrentIndex(tallix::gui::ResultsWindow::TableTab);
  // The first component selected, its own table shown under the table.
  if (QAbstractItemModel* model = results->table()->model(); model != nullptr && model->rowCount() > 0) {
    results->table()->setCurrentIndex(model->index(0, 0));
  }
  wait(300);
  bool ok = save(window.grab(), out.filePath(QStringLiteral("tallix-workspace.png")));

  // The P values by occasion, the plot every test has.
  for (int i = 0; i < results->plot_chooser()->count(); ++i) {
    if (results->plot_chooser()->itemText(i) == QLatin1String("P values by occasion")) {
      results->plot_chooser()->setCurrentIndex(i);
    }
  }
  results->tabs()->setCurrentIndex(tallix::gui::ResultsWindow::PlotTab);
  wait(300);
  ok = save(window.grab(), out.filePath(QStringLiteral("tallix-results-plot.png"))) && ok;
  results->tabs()->setCurrentIndex(tallix::gui::ResultsWindow::TableTab);

  // The whole screen with a menu open.
  QMenu* gof = window.menu(3);
  window.menuBar()->setActiveAction(gof->menuAction());
  wait(500);
  const QRect area = window.frameGeometry();
  const QPixmap screen =
      QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  ok = save(screen, out.filePath(QStringLiteral("tallix-desktop.png"))) && ok;
  gof->close();

  // Under a dark colour scheme.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(dark_palette());
  wait(500);
  ok = save(window.grab(), out.filePath(QStringLiteral("tallix-workspace-dark.png"))) && ok;

  answers.set_answers({});
  window.program().set_discard_agreed(true);  // nothing to ask on closing
  window.post(tallix::app::Command::Exit);
  return ok ? 0 : 1;
}
