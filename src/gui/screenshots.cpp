// SPDX-License-Identifier: GPL-3.0-or-later
// tallix-screenshots OUTDIR [DATA-FILE] [CODE]: starts the desktop program, opens a MARK
// data file (examples/dipper.inp by default) through its Open entry with scripted dialog
// answers, selects every group, runs one command (TEST3.SR, code 32, by default) and saves
// PNG pictures of the main window, the results window with the result's table (its first
// component selected, with the table that component was tested on), the results
// window with its P-value plot, and the whole screen with the GOODNESS-OF-FIT menu open.
// Run it under a display; scripts/screenshots.sh uses Xvfb.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cstdlib>
#include <iostream>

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

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::cerr << "Usage: tallix-screenshots OUTDIR [DATA-FILE] [CODE]\n";
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const std::string data = argc > 2 ? argv[2] : "examples/dipper.inp";
  const int code = argc > 3 ? std::atoi(argv[3]) : 32;

  tallix::app::ScriptedUi answers;
  tallix::gui::MainWindow window(std::make_unique<tallix::gui::ScriptedDialogs>(answers));
  window.show();
  wait(300);

  answers.set_answers({data, "0"});
  window.action(110)->trigger();
  if (!window.program().loaded) {
    std::cerr << "tallix-screenshots: could not open " << data << '\n';
    return 1;
  }
  QComboBox* groups = window.group_popup();
  groups->setCurrentIndex(groups->count() - 1);  // "all"
  answers.set_answers({});
  if (QAction* command = window.action(code)) {
    command->trigger();
  }
  wait(500);

  bool ok = save(window.grab(), out.filePath(QStringLiteral("tallix-main-window.png")));
  if (auto* results = window.results_window()) {
    // Wide enough for the table's columns, as a reader would make it.
    results->resize(std::max(results->width(), 760), std::max(results->height(), 560));
    results->tabs()->setCurrentIndex(tallix::gui::ResultsWindow::TableTab);
    // The first component selected, its own table shown under the table.
    if (QAbstractItemModel* model = results->table()->model(); model != nullptr && model->rowCount() > 0) {
      results->table()->setCurrentIndex(model->index(0, 0));
    }
    wait(300);
    ok = save(results->grab(), out.filePath(QStringLiteral("tallix-results-table.png"))) && ok;
    // The P values by occasion, the plot every test has.
    for (int i = 0; i < results->plot_chooser()->count(); ++i) {
      if (results->plot_chooser()->itemText(i) == QLatin1String("P values by occasion")) {
        results->plot_chooser()->setCurrentIndex(i);
      }
    }
    results->tabs()->setCurrentIndex(tallix::gui::ResultsWindow::PlotTab);
    wait(300);
    ok = save(results->grab(), out.filePath(QStringLiteral("tallix-results-plot.png"))) && ok;
    results->tabs()->setCurrentIndex(tallix::gui::ResultsWindow::TableTab);
  }

  // The whole screen (main window and results window side by side) with a menu open.
  QMenu* gof = window.menu(3);
  window.menuBar()->setActiveAction(gof->menuAction());
  wait(500);
  QRect area = window.frameGeometry();
  if (auto* results = window.results_window()) {
    area = area.united(results->frameGeometry());
  }
  const QPixmap screen =
      QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  ok = save(screen, out.filePath(QStringLiteral("tallix-desktop.png"))) && ok;
  gof->close();

  answers.set_answers({});
  window.post(tallix::app::k_code_exit);
  return ok ? 0 : 1;
}
