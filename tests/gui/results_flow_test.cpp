// SPDX-License-Identifier: GPL-3.0-or-later
// The results window fed by the command loop, as a user runs the commands: the table and
// plot of TEST3.SR on the dipper data, what the CSV and JSON files hold, and the details
// of a Test M run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QHeaderView>
#include <QTableView>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <cmath>

#include "app/scripted_ui.hpp"
#include "gui/main_window.hpp"
#include "gui/result_plots.hpp"
#include "gui/result_table.hpp"
#include "gui/results_window.hpp"
#include "gui/scripted_dialogs.hpp"
#include "gui_app.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

using results::CommandResult;
using results::Component;

using test::ensure_application;

class ResultsFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_application(); }

  app::ScriptedUi answers;
  std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(std::make_unique<ScriptedDialogs>(answers));
  test::TempDir dir;

  void SetUp() override { window->show(); }

  void choose(app::Command command, std::vector<std::string> dialog_answers = {}) {
    answers.set_answers(std::move(dialog_answers));
    QAction* entry = window->action(command);
    ASSERT_NE(entry, nullptr) << app::code_of(command);
    entry->trigger();
  }

  void open_all_groups(const std::string& example) {
    choose(app::Command::OpenMark, {test::example(example).string(), "0"});
    QComboBox* groups = window->group_popup();
    ASSERT_NE(groups, nullptr);
    groups->setCurrentIndex(groups->count() - 1);  // "all"
    emit groups->activated(groups->count() - 1);
  }

  // The result shown in the results window.
  const CommandResult& shown() {
    const SessionEntry* entry = window->results_window()->selected_entry();
    EXPECT_NE(entry, nullptr);
    EXPECT_TRUE(entry->result);
    return *entry->result;
  }
};

// The data rows of a CSV table (CR LF lines, no quoted field holds a line break here).
std::vector<QStringList> csv_rows(const std::string& bytes) {
  std::vector<QStringList> rows;
  for (const QString& line : QString::fromStdString(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    rows.push_back(line.split(QLatin1Char(',')));
  }
  return rows;
}

double field(const QString& text) { return text.isEmpty() ? results::k_nan : text.toDouble(); }

TEST_F(ResultsFlowTest, Test3srOnDipperTabulatesPlotsAndExportsTheModelsValues) {
  open_all_groups("dipper.inp");
  choose(app::Command::Test3SR);
  ResultsWindow* results = window->results_window();
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->windowTitle(), "Test3.SR");
  EXPECT_EQ(results->tabs()->currentIndex(), ResultsWindow::TableTab);
  const CommandResult& result = shown();
  ASSERT_EQ(result.tests.size(), 2u);

  // The table holds every component of both groups with the model's numbers.
  auto* table = dynamic_cast<ComponentTableModel*>(results->table()->model());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(),
            static_cast<int>(result.tests[0].components.size() + result.tests[1].components.size()));
  for (int row = 0; row < table->rowCount(); ++row) {
    const Component& c = table->component(row);
    auto value = [&](ComponentColumn column) {
      return table->data(table->index(row, table->position_of(column)), k_value_role).toDouble();
    };
    EXPECT_CLOSE(value(ComponentColumn::Statistic), c.statistic, 0);
    EXPECT_CLOSE(value(ComponentColumn::Df), c.df, 0);
    EXPECT_CLOSE(value(ComponentColumn::P), c.p, 0);
    EXPECT_CLOSE(value(ComponentColumn::Signed), c.signed_statistic.value_or(results::k_nan), 0);
  }
  // ... which are the numbers the classic listing prints (2 decimals): group 1 occasion 4
  // z -1.99 chi2 3.95, group 2 occasion 3 z 1.89 chi2 3.59.
  struct Expected {
    int row;
    int group, occasion;
    double z, chi2;
  };
  for (const Expected& e : {Expected{2, 1, 4, -1.99, 3.95}, Expected{6, 2, 3, 1.89, 3.59}}) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(table->test(e.row).group, e.group);
    EXPECT_EQ(table->component(e.row).occasion, e.occasion);
    EXPECT_NEAR(table->data(table->index(e.row, table->position_of(ComponentColumn::Signed)), k_value_role).toDouble(),
                e.z, 0.005);
    EXPECT_NEAR(
        table->data(table->index(e.row, table->position_of(ComponentColumn::Statistic)), k_value_role).toDouble(),
        e.chi2, 0.005);
  }

  // The selected component shows its 2 x 2 table, rows and columns named, with the
  // model's observed and expected counts.
  results->table()->setCurrentIndex(table->index(2, 0));
  const QAbstractItemModel* cells = results->component_table()->model();
  ASSERT_NE(cells, nullptr);
  const Component& third = table->component(2);
  ASSERT_EQ(third.observed.rows(), 2);
  ASSERT_EQ(third.observed.cols(), 2);
  ASSERT_EQ(cells->rowCount(), 2);
  ASSERT_EQ(cells->columnCount(), 2);
  EXPECT_EQ(cells->headerData(0, Qt::Vertical).toString(), "caught before");
  EXPECT_EQ(cells->headerData(1, Qt::Vertical).toString(), "newly caught");
  EXPECT_EQ(cells->headerData(0, Qt::Horizontal).toString(), "seen again later");
  EXPECT_EQ(cells->headerData(1, Qt::Horizontal).toString(), "never seen again");
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(cells->data(cells->index(i, j), k_value_role).toDouble(), third.observed(i, j));
      EXPECT_EQ(cells->data(cells->index(i, j), k_expected_role).toDouble(), third.expected(i, j));
    }
  }
  EXPECT_TRUE(results->component_heading()->text().contains("TEST3.SR, group 1, occasion 4"));

  // The P-value plot holds the same P values.
  const ResultPlot* p_plot = nullptr;
  for (const ResultPlot& plot : results->plots()) {
    if (plot.name == "P values by occasion") {
      p_plot = &plot;
    }
  }
  ASSERT_NE(p_plot, nullptr);
  QList<QPointF> expected;
  for (const Component& c : result.tests[0].components) {
    if (std::isfinite(c.p)) {
      // Group 1 of two is drawn a little left of its occasion.
      expected.push_back({c.occasion - k_dodge_step / 2, std::max(c.p, k_smallest_plotted_p)});
    }
  }
  auto* group1 = dynamic_cast<QScatterSeries*>(dynamic_cast<QChartView*>(p_plot->widget)->chart()->series().at(0));
  ASSERT_NE(group1, nullptr);
  EXPECT_EQ(group1->name(), "group 1");
  EXPECT_EQ(group1->points(), expected);

  // CSV: one row per component (then one per statistic), numbers that read back exactly.
  const auto csv = dir / "test3sr.csv";
  ASSERT_TRUE(results->save_selected_csv(QString::fromStdString(csv.string())));
  const auto rows = csv_rows(test::read_bytes(csv));
  ASSERT_GT(rows.size(), 1u);
  const QStringList header = rows[0];
  const auto col = [&](const char* name) { return header.indexOf(QString::fromLatin1(name)); };
  ASSERT_GE(col("statistic"), 0);
  size_t row = 1;
  for (const auto& test : result.tests) {
    for (const Component& c : test.components) {
      ASSERT_LT(row, rows.size());
      const QStringList& r = rows[row++];
      EXPECT_EQ(r[col("test")].toStdString(), test.test);
      EXPECT_EQ(r[col("group")].toInt(), test.group);
      EXPECT_EQ(r[col("occasion")].toInt(), c.occasion);
      EXPECT_CLOSE(field(r[col("statistic")]), c.statistic, 0);
      EXPECT_CLOSE(field(r[col("p")]), c.p, 0);
      EXPECT_CLOSE(field(r[col("signed")]), c.signed_statistic.value_or(results::k_nan), 0);
    }
    row += test.statistics.size();
  }

  // JSON of the result, and of the session: the same numbers, with the data and log-book.
  const auto json = dir / "test3sr.json";
  ASSERT_TRUE(results->save_selected_json(QString::fromStdString(json.string())));
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(test::read_bytes(json))).object();
  EXPECT_EQ(doc["data"].toObject()["name"].toString(), "dipper");
  const QJsonArray commands = doc["commands"].toArray();
  ASSERT_EQ(commands.size(), 1);
  const QJsonArray tests = commands[0].toObject()["tests"].toArray();
  ASSERT_EQ(tests.size(), 2);
  for (qsizetype t = 0; t < tests.size(); ++t) {
    const QJsonArray components = tests[t].toObject()["components"].toArray();
    const auto& model = result.tests[static_cast<size_t>(t)].components;
    ASSERT_EQ(components.size(), static_cast<qsizetype>(model.size()));
    for (qsizetype i = 0; i < components.size(); ++i) {
      const QJsonObject c = components[i].toObject();
      const Component& m = model[static_cast<size_t>(i)];
      EXPECT_EQ(c["occasion"].toInt(), m.occasion);
      EXPECT_CLOSE(c["statistic"].isNull() ? results::k_nan : c["statistic"].toDouble(), m.statistic, 0);
      EXPECT_CLOSE(c["p"].isNull() ? results::k_nan : c["p"].toDouble(), m.p, 0);
    }
  }
  choose(app::Command::Test2CT);  // TEST2.CT
  const auto session = dir / "session.json";
  ASSERT_TRUE(results->save_session_json(QString::fromStdString(session.string())));
  const QJsonObject all = QJsonDocument::fromJson(QByteArray::fromStdString(test::read_bytes(session))).object();
  const QJsonArray ran = all["commands"].toArray();
  ASSERT_EQ(ran.size(), 2);
  EXPECT_EQ(ran[0].toObject()["title"].toString(), "Test3.SR");
  EXPECT_EQ(ran[1].toObject()["title"].toString(), "Test2.CT");
  EXPECT_TRUE(all["logbook"].isArray());
}

TEST_F(ResultsFlowTest, DetailsOfTestMHoldItsComponentTables) {
  open_all_groups("geese.inp");
  choose(app::Command::TestM);  // TESTM
  ResultsWindow* results = window->results_window();
  ASSERT_NE(results, nullptr);
  const CommandResult& result = shown();
  EXPECT_FALSE(result.details.empty());
  const QString details = results->details()->toPlainText();
  EXPECT_TRUE(details.contains("occasion :2, last column : 1 for basis and 0 for mixture")) << details.toStdString();
  EXPECT_TRUE(details.contains("data ="));
  EXPECT_GT(results->table()->model()->rowCount(), 0);
}

// The m-array's rows are release occasions 1 .. K-1 and its columns next-capture occasions
// 2 .. K; no animal is caught next at or before its release, so every cell whose column
// occasion is not after its row occasion is empty, while the next occasion holds animals.
void expect_occasion_labels_fit(const HeatMapWidget::Panel& panel, int occasions, int sites) {
  SCOPED_TRACE(panel.title.toStdString());
  QStringList rows, columns, column_sites;
  for (int i = 1; i < occasions; ++i) {
    rows << QString::number(i);
  }
  for (int j = 2; j <= occasions; ++j) {
    for (int b = 1; b <= sites; ++b) {
      columns << QString::number(j);
      if (sites > 1) {
        column_sites << QString::number(b);
      }
    }
  }
  EXPECT_EQ(panel.row_labels, rows);
  EXPECT_EQ(panel.column_labels, columns);
  EXPECT_EQ(panel.column_sites, column_sites);
  ASSERT_EQ(panel.values.rows(), rows.size());
  ASSERT_EQ(panel.values.cols(), columns.size());
  double next = 0;
  for (Index i = 0; i < panel.values.rows(); ++i) {
    for (Index j = 0; j < panel.values.cols(); ++j) {
      if (panel.column_labels[j].toInt() <= panel.row_labels[i].toInt()) {
        EXPECT_EQ(panel.values(i, j), 0) << "row " << i << " column " << j;
      } else if (panel.column_labels[j].toInt() == panel.row_labels[i].toInt() + 1) {
        next += panel.values(i, j);
      }
    }
  }
  EXPECT_GT(next, 0);
}

const HeatMapWidget* heat_map(const ResultsWindow& results) {
  for (const ResultPlot& plot : results.plots()) {
    if (auto* heat = dynamic_cast<const HeatMapWidget*>(plot.widget)) {
      return heat;
    }
  }
  return nullptr;
}

TEST_F(ResultsFlowTest, MArrayHeatMapAndTableAreLabelledWithTheRealOccasions) {
  open_all_groups("dipper.inp");  // 7 occasions, 2 groups
  choose(app::Command::MArray);
  ResultsWindow* results = window->results_window();
  ASSERT_NE(results, nullptr);
  const HeatMapWidget* heat = heat_map(*results);
  ASSERT_NE(heat, nullptr);
  ASSERT_EQ(heat->panels().size(), 2u);
  EXPECT_EQ(heat->panels()[1].title, "group 2");
  for (const auto& panel : heat->panels()) {
    expect_occasion_labels_fit(panel, 7, 1);
  }
  const QAbstractItemModel* table = results->table()->model();
  ASSERT_NE(table, nullptr);
  QStringList headers;
  for (int c = 0; c < table->columnCount(); ++c) {
    headers << table->headerData(c, Qt::Horizontal).toString();
  }
  EXPECT_EQ(headers, (QStringList{"Group", "Release occasion", "2", "3", "4", "5", "6", "7"}));

  // Multisite: a panel per group and site of release, a column per next occasion and site.
  open_all_groups("geese.inp");  // 6 occasions, 3 sites, 1 group
  choose(app::Command::MArray);
  heat = heat_map(*results);
  ASSERT_NE(heat, nullptr);
  ASSERT_EQ(heat->panels().size(), 3u);
  EXPECT_EQ(heat->panels()[1].title, "group 1, released in site 2");
  for (const auto& panel : heat->panels()) {
    expect_occasion_labels_fit(panel, 6, 3);
  }
  table = results->table()->model();
  EXPECT_EQ(table->headerData(2, Qt::Horizontal).toString(), "2\nsite 1");
  EXPECT_EQ(table->headerData(7, Qt::Horizontal).toString(), "3\nsite 3");
}

TEST_F(ResultsFlowTest, WidestTablesFitTheWindowsSizeWithoutScrollingSideways) {
  struct Case {
    const char* data;
    app::Command command;
  };
  // TEST3.SR and TEST2.CT with every optional column; the m-array and TEST3G of three sites.
  for (const Case& c : {Case{"dipper.inp", app::Command::Test3SR}, Case{"dipper.inp", app::Command::Test2CT},
                        Case{"geese.inp", app::Command::Test3G}}) {
    SCOPED_TRACE(std::string(c.data) + " " + std::to_string(app::code_of(c.command)));
    open_all_groups(c.data);
    choose(c.command);
    // The browser in a window of its own, sized by its hint.
    window->set_results_detached(true);
    ResultsWindow* results = window->results_window();
    ASSERT_NE(results, nullptr);
    const QSize size = results->sizeHint();
    EXPECT_LE(size.width(), 1280 - 20);  // a 1280 x 1024 screen, less the window's frame
    EXPECT_LE(size.height(), 1024 - 60);
    results->resize(size);
    results->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(results->table()->horizontalScrollBar()->maximum(), 0)
        << "table " << results->table()->horizontalHeader()->length() << " wide in " << results->width();
    window->set_results_detached(false);
  }
}

}  // namespace
}  // namespace tallix::gui
