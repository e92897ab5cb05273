// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace on a 1280 x 1024 screen at the scale the process runs with (ctest runs it
// at 1 and at 2): at the first start the data panel and the results share the screen
// side by side, nothing covers anything, every control is whole, and the summary and the
// results can be read at once after opening dipper and geese and testing them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include "app/scripted_ui.hpp"
#include "gui/main_window.hpp"
#include "gui/results_window.hpp"
#include "gui/scripted_dialogs.hpp"
#include "gui_app.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
  }
}

QRect global_rect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

// Every visible control of `root` at least as large as it needs to show whole.
void expect_whole(const QWidget* root) {
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() ||
        !(qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QLabel*>(w))) {
      continue;
    }
    const auto* label = qobject_cast<const QLabel*>(w);
    const QSize need =
        label != nullptr && label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : w->minimumSizeHint();
    EXPECT_GE(w->width(), need.width()) << w->metaObject()->className() << " " << w->objectName().toStdString();
    EXPECT_GE(w->height(), need.height()) << w->metaObject()->className() << " " << w->objectName().toStdString();
  }
}

TEST(Workspace, DataAndResultsSideBySideWholeOnTheScreen) {
  test::ensure_application();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // 1280 x 1024 pixels are 1280 x 1024 points at scale 1 and 640 x 512 at scale 2.
  const double scale =
      qEnvironmentVariableIntValue("QT_SCALE_FACTOR") > 0 ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR") : 1.0;
  ASSERT_EQ(screen.width(), static_cast<int>(1280 / scale));
  ASSERT_EQ(screen.height(), static_cast<int>(1024 / scale));

  app::ScriptedUi answers;
  MainWindow window(std::make_unique<ScriptedDialogs>(answers));
  window.show();
  settle();

  struct Case {
    const char* file;
    app::Command command;  // a test the data can take
  };
  for (const Case& c : {Case{"dipper.inp", app::Command::Test3SR}, Case{"geese.inp", app::Command::Test3G}}) {
    SCOPED_TRACE(c.file);
    answers.set_answers({test::example(c.file).string(), "0"});
    window.action(app::Command::OpenMark)->trigger();
    ASSERT_TRUE(window.program().loaded());
    QComboBox* groups = window.group_popup();
    groups->setCurrentIndex(groups->count() - 1);  // all groups
    answers.set_answers({});
    window.action(c.command)->trigger();
    settle();

    // The window on the screen, the menu bar whole (no menu pushed out of sight).
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << "; data panel at least "
        << window.data_dock()->minimumSizeHint().width() << " wide, results "
        << window.results_window()->minimumSizeHint().width() << ", menu bar "
        << window.menuBar()->minimumSizeHint().width();
    EXPECT_LE(window.menuBar()->sizeHint().width(), window.menuBar()->width());
    EXPECT_FALSE(window.results_detached());

    // The data panel and the results browser side by side, neither covering the other.
    const QRect data = global_rect(window.data_dock());
    ResultsWindow* results = window.results_window();
    const QRect shown = global_rect(results);
    EXPECT_TRUE(window.data_dock()->isVisible());
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(data.intersects(shown)) << "data " << data.x() << "+" << data.width() << ", results " << shown.x();
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inside.contains(data));
    EXPECT_TRUE(inside.contains(shown));

    // The summary's lines, the group pop-up and the log-book are in view at once with the
    // result's table, and every control shows whole.
    QListWidget* summary = window.summary_list();
    EXPECT_GE(summary->viewport()->height(), summary->count() * summary->sizeHintForRow(0));
    EXPECT_TRUE(global_rect(window.data_panel()).contains(global_rect(summary)));
    EXPECT_TRUE(window.group_popup()->isVisible());
    EXPECT_TRUE(window.logbook_list()->isVisible());
    EXPECT_GT(window.logbook_list()->height(), 0);
    expect_whole(window.data_panel());
    EXPECT_EQ(results->tabs()->currentIndex(), ResultsWindow::TableTab);
    EXPECT_TRUE(results->table()->isVisible());
    EXPECT_GE(results->table()->viewport()->height(), results->table()->verticalHeader()->defaultSectionSize() * 3);
    EXPECT_GE(results->results_list()->viewport()->height(), results->results_list()->sizeHintForRow(0));
    expect_whole(results);
  }
  window.program().set_discard_agreed(true);
}

}  // namespace
}  // namespace tallix::gui
