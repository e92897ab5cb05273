// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace as a user works in it: results tables copied as data, their marks legible
// under a dark palette, sessions saved and reopened exactly, Undo and Redo named after
// what they take back, the status bar and the title after a cancelled dialog or a Write,
// the question about unwritten data before the file dialog, and the time left in a
// progress window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "app/command_table.hpp"
#include "app/scripted_ui.hpp"
#include "gui/dialogs.hpp"
#include "gui/main_window.hpp"
#include "gui/palette_colours.hpp"
#include "gui/result_table.hpp"
#include "gui/results_window.hpp"
#include "gui/scripted_dialogs.hpp"
#include "gui/table_copy.hpp"
#include "gui_app.hpp"
#include "results/export.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

using test::ensure_application;

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

class WorkspaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_application(); }

  app::ScriptedUi answers;
  std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(std::make_unique<ScriptedDialogs>(answers));
  test::TempDir dir;

  void SetUp() override {
    // Active, so that a widget given the focus has it: Copy goes to what has the focus.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    window->program().set_discard_agreed(true);  // nothing to ask on closing
  }

  void choose(app::Command command, std::vector<std::string> dialog_answers = {}) {
    answers.set_answers(std::move(dialog_answers));
    QAction* entry = window->action(command);
    ASSERT_NE(entry, nullptr) << app::code_of(command);
    ASSERT_TRUE(entry->isEnabled()) << app::code_of(command);
    entry->trigger();
  }

  void select_group(int entry) {
    QComboBox* groups = window->group_popup();
    groups->setCurrentIndex(entry - 1);
  }

  void open(const std::string& example) { choose(app::Command::OpenMark, {test::example(example).string(), "0"}); }
};

std::vector<QStringList> rows_of(const QString& text, const QString& end, QChar separator) {
  std::vector<QStringList> rows;
  for (const QString& line : text.split(end, Qt::SkipEmptyParts)) {
    rows.push_back(line.split(separator));
  }
  return rows;
}

TEST_F(WorkspaceTest, ResultTablesCopyAsDataWithHeaderAndEveryDigit) {
  open("dipper.inp");
  select_group(3);  // all
  choose(app::Command::Test3SR);  // TEST3.SR
  ResultsWindow* results = window->results_window();
  QTableView* table = results->table();
  ASSERT_NE(table->model(), nullptr);
  const results::CommandResult& result = *results->selected_entry()->result;
  const auto* model = dynamic_cast<const ComponentTableModel*>(table->model());
  ASSERT_NE(model, nullptr);
  const int p_column = model->position_of(ComponentColumn::P);
  const int statistic_column = model->position_of(ComponentColumn::Statistic);
  ASSERT_GE(p_column, 0);

  // Ctrl+A then Ctrl+C in the table: a header and one line per row, tab-separated, the
  // unrounded numbers as they read back.
  table->setFocus();
  table->selectAll();
  window->copy_action()->trigger();
  const QString tsv = QApplication::clipboard()->text();
  const auto rows = rows_of(tsv, QStringLiteral("\n"), QLatin1Char('\t'));
  ASSERT_EQ(static_cast<int>(rows.size()), model->rowCount() + 1) << tsv.toStdString();
  EXPECT_EQ(rows[0][p_column], "P");
  for (int r = 0; r < model->rowCount(); ++r) {
    ASSERT_EQ(rows[static_cast<size_t>(r) + 1].size(), model->columnCount());
    const results::Component& c = model->component(r);
    const QString p = rows[static_cast<size_t>(r) + 1][p_column];
    if (std::isnan(c.p)) {
      EXPECT_TRUE(p.isEmpty());
    } else {
      EXPECT_EQ(p.toDouble(), c.p) << p.toStdString();  // every digit: the same double
    }
    const QString chi2 = rows[static_cast<size_t>(r) + 1][statistic_column];
    EXPECT_EQ(std::isnan(c.statistic) ? chi2.isEmpty() : chi2.toDouble() == c.statistic, true) << chi2.toStdString();
  }

  // Two rows selected: those two, in table order. Copy as CSV from the context menu.
  table->clearSelection();
  table->selectRow(2);
  table->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QAction* csv = table->findChild<QAction*>(QStringLiteral("copy_csv"));
  ASSERT_NE(csv, nullptr);
  EXPECT_TRUE(table->actions().contains(csv));  // in its context menu
  csv->trigger();
  const auto csv_rows = rows_of(QApplication::clipboard()->text(), QStringLiteral("\r\n"), QLatin1Char(','));
  ASSERT_EQ(csv_rows.size(), 3u);
  EXPECT_EQ(csv_rows[1][p_column].toDouble(), model->component(0).p);
  EXPECT_EQ(csv_rows[2][p_column].toDouble(), model->component(2).p);

  // The statistics under the table copy as a table of their own.
  results->table_notes()->setFocus();
  window->copy_action()->trigger();
  const auto stats = rows_of(QApplication::clipboard()->text(), QStringLiteral("\n"), QLatin1Char('\t'));
  size_t figures = 0;
  for (const auto& test : result.tests) {
    figures += test.statistics.size();
  }
  ASSERT_EQ(stats.size(), figures + 1);
  EXPECT_EQ(stats[0], (QStringList{"Test", "Group", "Figure", "Value", "df", "P", "P kind"}));
  EXPECT_EQ(stats[1][3].toDouble(), result.tests[0].statistics[0].value);

  // The selected component's own table too.
  table->setCurrentIndex(model->index(1, 0));
  QTableView* component = results->component_table();
  if (component->model() != nullptr) {
    component->setFocus();
    window->copy_action()->trigger();
    EXPECT_EQ(rows_of(QApplication::clipboard()->text(), QStringLiteral("\n"), QLatin1Char('\t')).size(),
              static_cast<size_t>(component->model()->rowCount()) + 1);
  }
}

TEST(FullPrecision, ReadsBackAsTheSameDouble) {
  for (double v : {0.1, 1.0 / 3.0, 3.2e-7, 123456789.0, -0.0049999999999999, 5e-324}) {
    EXPECT_EQ(full_precision(v).toDouble(), v) << full_precision(v).toStdString();
  }
  EXPECT_EQ(full_precision(5.0), "5");
  EXPECT_TRUE(full_precision(std::nan("")).isEmpty());
}

TEST_F(WorkspaceTest, MarkedCellsKeepTheirContrastUnderADarkPalette) {
  open("dipper.inp");
  select_group(3);
  choose(app::Command::Test3SR);  // TEST3.SR: P < 0.05 on some rows, exact and pooled components
  const QPalette light = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  dark.setColor(QPalette::Button, QColor(50, 50, 54));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  for (const QPalette& palette : {dark, light}) {
    QApplication::setPalette(palette);
    settle();
    QTableView* table = window->results_window()->table();
    table->resize(900, 500);
    const QAbstractItemModel* model = table->model();
    ASSERT_NE(model, nullptr);
    const QImage image = table->grab().toImage();
    int marked = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < model->columnCount(); ++c) {
        const QModelIndex index = model->index(r, c);
        const QVariant background = model->data(index, Qt::BackgroundRole);
        if (!background.isValid()) {
          continue;
        }
        ++marked;
        const QColor bg = background.value<QBrush>().color();
        const QColor fg = model->data(index, Qt::ForegroundRole).value<QBrush>().color();
        EXPECT_GE(contrast_ratio(bg, fg), k_min_contrast) << r << "," << c;
        // What is drawn: the cell's middle is its mark's colour, on the table as rendered.
        const QRect cell = table->visualRect(index).translated(table->viewport()->pos());
        if (image.rect().contains(cell.center())) {
          EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.center().y()).rgb(), bg.rgb()) << r << "," << c;
        }
      }
      // The rows unmarked read in the palette's own colours.
    }
    EXPECT_GT(marked, 0);
  }
  QApplication::setPalette(light);
}

TEST(MarkColours, ReadableOnLightAndDarkBasesAlike) {
  ensure_application();
  struct Case {
    QColor base, text;
  } cases[] = {{Qt::white, Qt::black},
               {QColor(30, 30, 30), QColor(235, 235, 235)},
               {QColor(60, 60, 60), QColor(255, 255, 255)},
               {QColor(250, 250, 240), QColor(40, 40, 40)},
               // A palette whose text barely reads on its base: the marks still read.
               {QColor(120, 120, 120), QColor(150, 150, 150)}};
  for (const Case& c : cases) {
    QPalette palette;
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::Text, c.text);
    for (Mark mark : {Mark::Significant, Mark::Pooled, Mark::Exact}) {
      const MarkColours colours = mark_colours(palette, mark);
      EXPECT_GE(contrast_ratio(colours.background, colours.text), k_min_contrast) << c.base.name().toStdString();
      EXPECT_NE(colours.background.rgb(), c.base.rgb());  // the mark shows
    }
  }
  EXPECT_NEAR(contrast_ratio(Qt::white, Qt::black), 21.0, 1e-9);
}

TEST_F(WorkspaceTest, ASavedSessionReopensIdentical) {
  open("dipper.inp");
  choose(app::Command::Clean);  // Clean data: a log-book line
  select_group(3);
  choose(app::Command::Test3SR);  // TEST3.SR on all groups
  choose(app::Command::Test2CT);  // TEST2.CT, group 1
  choose(app::Command::MArray);   // M-ARRAY
  window->logbook_button()->click();
  const auto file = dir / "dipper session.tallix";
  ASSERT_TRUE(window->save_session(QString::fromStdString(file.string())));

  app::ScriptedUi next_answers;
  MainWindow next(std::make_unique<ScriptedDialogs>(next_answers));
  next.show();
  ASSERT_TRUE(next.open_session(QString::fromStdString(file.string())));
  settle();

  EXPECT_TRUE(app::same_data(next.program().data(), window->program().data()));
  EXPECT_EQ(next.program().logbook(), window->program().logbook());
  EXPECT_TRUE(next.program().loaded());
  EXPECT_EQ(next.windowTitle(), window->windowTitle());
  QStringList summary, reopened;
  for (int i = 0; i < window->summary_list()->count(); ++i) {
    summary << window->summary_list()->item(i)->text();
  }
  for (int i = 0; i < next.summary_list()->count(); ++i) {
    reopened << next.summary_list()->item(i)->text();
  }
  EXPECT_EQ(reopened, summary);
  EXPECT_EQ(next.group_popup()->count(), window->group_popup()->count());

  // Every entry: title, file, time, listing byte for byte, result value for value.
  const auto& before = window->results_window()->session().entries();
  const auto& after = next.results_window()->session().entries();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].title);
    EXPECT_EQ(after[i].title, before[i].title);
    EXPECT_EQ(after[i].data_file, before[i].data_file);
    EXPECT_EQ(after[i].time, before[i].time);
    EXPECT_EQ(after[i].source ? all_lines(*after[i].source) : after[i].lines(),
              before[i].source ? all_lines(*before[i].source) : before[i].lines());
    ASSERT_EQ(static_cast<bool>(after[i].result), static_cast<bool>(before[i].result));
    if (before[i].result) {
      results::Session a, b;
      a.commands = {*before[i].result};
      b.commands = {*after[i].result};
      EXPECT_EQ(results::json_document(b), results::json_document(a));
      EXPECT_EQ(results::csv_table(b.commands), results::csv_table(a.commands));
      EXPECT_EQ(after[i].result->details, before[i].result->details);
      EXPECT_EQ(after[i].result->listing, before[i].result->listing);
    }
  }
  EXPECT_EQ(next.results_window()->results_list()->topLevelItemCount(), static_cast<int>(before.size()));
  // The commands and their answers come back too: the script is the same.
  EXPECT_EQ(app::session_script(next.commands()), app::session_script(window->commands()));
  // Saved again, the file is the same, byte for byte.
  const auto again = dir / "again.tallix";
  ASSERT_TRUE(next.save_session(QString::fromStdString(again.string())));
  EXPECT_EQ(test::read_bytes(again), test::read_bytes(file));

  // The session goes on as the first would: a test runs on the data reopened.
  next_answers.set_answers({});
  next.action(app::Command::Test3SM)->trigger();
  EXPECT_EQ(next.results_window()->session().entries().back().title, "Test3.SM");

  // Not a session: an error box, nothing changed.
  const auto bad = dir / "bad.tallix";
  test::write_bytes(bad, "{\"format\": \"something else\"}");
  const size_t entries = next.results_window()->session().size();
  EXPECT_FALSE(next.open_session(QString::fromStdString(bad.string())));
  EXPECT_EQ(next.results_window()->session().size(), entries);
  next.program().set_discard_agreed(true);
}

TEST_F(WorkspaceTest, SaveAsScriptWritesTheSessionsCommands) {
  open("dipper.inp");
  select_group(2);
  choose(app::Command::Test3SR);
  const auto script = dir / "dipper-script.txt";
  answers.set_answers({script.string()});
  window->save_script_action()->trigger();
  const std::string text = test::read_bytes(script);
  EXPECT_EQ(text, app::session_script(window->commands()));
  EXPECT_NE(text.find("open-mark " + test::example("dipper.inp").string() + " 0\nselect 2\ntest3sr\n"),
            std::string::npos)
      << text;
}

TEST_F(WorkspaceTest, UndoAndRedoSayWhatTheyTakeBackAndDoAgain) {
  open("geese.inp");
  QAction* undo = window->action(app::Command::Undo);
  QAction* redo = window->action(app::Command::Redo);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
  EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
  choose(app::Command::RecodeStrata, {"1", "1", "2"});  // Recode strata
  EXPECT_EQ(undo->text().remove(QLatin1Char('&')), "Undo Recode strata");
  EXPECT_FALSE(redo->isEnabled());
  const int sites = window->program().data().nsite;
  choose(app::Command::Undo);
  EXPECT_EQ(window->program().data().nsite, 3);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(redo->text().remove(QLatin1Char('&')), "Redo Recode strata");
  choose(app::Command::Redo);
  EXPECT_EQ(window->program().data().nsite, sites);
  EXPECT_EQ(window->program().logbook(), (Lines{"recode strata"}));
  EXPECT_EQ(undo->text().remove(QLatin1Char('&')), "Undo Recode strata");
  // A new change leaves nothing to redo.
  choose(app::Command::Undo);
  choose(app::Command::Group);  // Group capture-histories
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_EQ(undo->text().remove(QLatin1Char('&')), "Undo Group capture-histories");
}

TEST_F(WorkspaceTest, ACancelledDialogSaysCancelledAndAWriteRenamesTheWindow) {
  open("dipper.inp");
  const data::HistorySet before = window->program().data();
  struct Case {
    app::Command command;
    std::vector<std::string> answers;
  } cases[] = {{app::Command::ExtractGroups, {app::ScriptedUi::k_cancel}},  // Extract groups, first dialog
               {app::Command::ExtractGroups, {"1", app::ScriptedUi::k_cancel}},
               {app::Command::RecodeStrata, {app::ScriptedUi::k_cancel}}};  // Recode strata
  for (const Case& c : cases) {
    choose(c.command, c.answers);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(": cancelled at "))
        << app::code_of(c.command) << " " << window->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(app::same_data(window->program().data(), before));
  }
  choose(app::Command::Test3SR);
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("TEST3.SR: done at "));

  // Write (Mark Format) to another file: the title names it, and nothing is unwritten.
  choose(app::Command::Clean);  // Clean data
  EXPECT_TRUE(window->isWindowModified());
  const auto written = dir / "dipper-clean.inp";
  choose(app::Command::WriteMark, {written.string()});
  EXPECT_TRUE(window->windowTitle().startsWith("dipper-clean.inp[*] - ")) << window->windowTitle().toStdString();
  EXPECT_FALSE(window->isWindowModified());
  // A cancelled Write names nothing new.
  choose(app::Command::WriteMark, {app::ScriptedUi::k_cancel});
  EXPECT_TRUE(window->windowTitle().startsWith("dipper-clean.inp[*] - "));
}

// Dialogs that note in one list, in order, each question and each file dialog.
class OrderedDialogs : public ScriptedDialogs {
 public:
  OrderedDialogs(app::ScriptedUi& answers, std::vector<std::string>& events)
      : ScriptedDialogs(answers), m_events(events) {}
  std::optional<std::string> open_file(QWidget* parent, const app::FileRequest& request) override {
    m_events.push_back("file: " + request.title);
    return ScriptedDialogs::open_file(parent, request);
  }
  bool confirm(QWidget* parent, const std::string& title, const std::string& question) override {
    m_events.push_back("question");
    return ScriptedDialogs::confirm(parent, title, question);
  }

 private:
  std::vector<std::string>& m_events;
};

TEST(WorkspaceOpen, TheDiscardQuestionComesBeforeTheFileIsChosen) {
  ensure_application();
  app::ScriptedUi answers;
  std::vector<std::string> events;
  MainWindow window(std::make_unique<OrderedDialogs>(answers, events));
  window.show();
  answers.set_answers({test::example("dipper.inp").string(), "0"});
  window.action(app::Command::OpenMark)->trigger();
  answers.set_answers({});
  window.action(app::Command::Clean)->trigger();  // Clean data: unwritten changes
  ASSERT_TRUE(window.program().undo_log().unwritten());

  struct Case {
    bool discard;
    std::vector<std::string> expected;
    const char* name;  // the data held afterwards
  } cases[] = {
      // Kept: no file dialog at all.
      {false, {"question"}, "dipper"},
      // Discarded: asked once, then the file dialog; the file opens.
      {true, {"question", "file: Open a data file"}, "geese"},
  };
  for (const Case& c : cases) {
    events.clear();
    answers.confirm_answer = c.discard;
    answers.set_answers({test::example("geese.inp").string(), "0"});
    window.open_any();
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(window.program().data().name, c.name);
  }
  window.program().set_discard_agreed(true);
}

TEST(TimeLeft, WordsForTheWorkLeft) {
  struct Case {
    double elapsed, fraction;
    const char* text;
  } cases[] = {
      {1.0, 0.5, ""},    // too soon to say
      {10.0, 0.01, ""},  // too little done
      {10.0, 0.5, "About 10 s left"},
      {3.0, 0.9, "About 5 s left"},
      {30.0, 0.25, "About 2 min left"},
      {600.0, 0.1, "About 1 h 30 min left"},
      {5.0, 1.0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(time_left_text(c.elapsed, c.fraction).toStdString(), c.text) << c.elapsed << " " << c.fraction;
  }
}

TEST_F(WorkspaceTest, InputDialogShowsItsWholeTitleInside) {
  const app::InputRequest request{"give new numbers for old strata", {"new number in place of? "}, {"1"}, "", ""};
  InputDialog dialog(window.get(), request);
  dialog.show();
  EXPECT_EQ(dialog.heading()->text(), "give new numbers for old strata");
  EXPECT_TRUE(dialog.heading()->isVisible());
  EXPECT_GE(dialog.width(), dialog.heading()->fontMetrics().horizontalAdvance(dialog.windowTitle()));
}

}  // namespace
}  // namespace tallix::gui
