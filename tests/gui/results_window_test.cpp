// SPDX-License-Identifier: GPL-3.0-or-later
// The results browser on Qt's offscreen platform, fed with results built by hand: the
// table of a result and its marks, the plots and their series, the session of entries,
// and what the window saves and prints.
#include "gui/results_window.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QListWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <cmath>

#include "gui/report.hpp"
#include "gui/result_table.hpp"
#include "gui_app.hpp"
#include "test_util.hpp"

// Readable failures for comparisons of texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tallix::gui {
namespace {

using results::CommandResult;
using results::Component;
using results::Method;
using results::Statistic;
using results::TestResult;

using test::ensure_application;

Component component(int occasion, double statistic, double df, double p, Method method,
                    std::optional<double> z = std::nullopt, std::string note = {}) {
  Component c;
  c.occasion = occasion;
  c.statistic = statistic;
  c.df = df;
  c.p = p;
  c.method = method;
  c.signed_statistic = z;
  c.note = std::move(note);
  return c;
}

// A TEST3.SR run on two groups, with one component of each kind.
CommandResult test3sr_result() {
  CommandResult r;
  r.command = "test3sr";
  r.title = "Test3.SR";
  r.data_file = "/data/dipper.inp";
  r.time = "2026-12-16T17:05:09";
  for (int g = 1; g <= 2; ++g) {
    TestResult t;
    t.test = "TEST3.SR";
    t.group = g;
    t.components.push_back(component(2, 0.2563, 1, 0.6127, Method::Asymptotic, -0.506 * g));
    t.components.back().lor = -0.4;
    t.components.back().g2 = 0.26;
    t.components.back().p_g2 = 0.61;
    t.components.push_back(component(3, 4.1234, 1, 0.0423, Method::Exact, -2.031));
    t.components.push_back(component(4, results::k_nan, 0, results::k_nan, Method::NotComputable, std::nullopt,
                                     "no animal released at this occasion was seen again"));
    t.components.push_back(component(5, 1.5, 2, 3.2e-7, Method::Pooled, 0.8, "columns 2 and 3 pooled"));
    t.statistics.push_back({"chi2", "Sum of TEST3.SR", 5.8797, 4, 0.2083, "upper-tail", ""});
    t.statistics.push_back({"z", "N(0,1) statistic for transience", -1.5302, results::k_nan, 0.0126, "two-sided",
                            "more transients than expected"});
    r.tests.push_back(t);
  }
  r.listing = {"TEST3.SR, group =1", "__   2____   1____-0.51__", "*******************************************"};
  r.details = {"component table of group 1", "  2  0.2563  1"};
  return r;
}

CommandResult c_hat_result() {
  CommandResult r;
  r.command = "summary";
  r.title = "Summary and c-hat";
  r.time = "2026-12-16T17:06:00";
  for (int g = 1; g <= 2; ++g) {
    TestResult t;
    t.test = "C-HAT";
    t.group = g;
    t.statistics.push_back({"c-hat", "c-hat", 1.2 * g, results::k_nan, results::k_nan, "", ""});
    r.tests.push_back(t);
  }
  r.listing = {"c-hat"};
  return r;
}

CommandResult marray_result() {
  CommandResult r;
  r.command = "m-array";
  r.title = "m-array";
  TestResult t;
  t.test = "M-ARRAY";
  t.group = 1;
  t.marray.push_back(test::mat({{5, 1, 0}, {0, 7, 2}, {0, 0, 4}}));
  r.tests.push_back(t);
  r.listing = {"   5   1   0"};
  return r;
}

// A TEST3G run whose components carry the tables they were tested on: one pooled, one
// exact without expected counts, one without a table.
CommandResult test3g_with_tables() {
  CommandResult r;
  r.command = "test3g";
  r.title = "TEST3G";
  TestResult t;
  t.test = "TEST3G";
  t.group = 1;
  t.components.push_back(component(3, 2.75, 2, 0.2528, Method::Pooled, std::nullopt,
                                   "pooled: columns of recapture at occasions 5 to 6 merged"));
  t.components.back().site = 2;
  t.components.back().observed = test::mat({{12, 3, 0}, {8, 6, 1}});
  t.components.back().expected = test::mat({{9.4, 4.5, 0.5}, {10.6, 4.5, 0.5}});
  t.components.back().row_labels = {"newly marked", "from site 1 + from site 2"};
  t.components.back().column_labels = {"occasion 4 site 1", "occasion 4 site 2", "occasion 5 site 1 + occasion 6 site 1"};
  t.components.push_back(component(4, 0.5, 1, 0.47, Method::Exact));
  t.components.back().site = 1;
  t.components.back().observed = test::mat({{2, 1}, {0, 3}});
  t.components.push_back(component(5, results::k_nan, 0, results::k_nan, Method::NotComputable, std::nullopt,
                                   "no animal released"));
  r.tests.push_back(t);
  return r;
}

class ResultsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_application(); }
  std::unique_ptr<ResultsWindow> window = std::make_unique<ResultsWindow>(nullptr, nullptr);
  test::TempDir dir;

  // Shows a result the way the command loop does: its listing first, then the result.
  void show(const CommandResult& result) {
    const size_t listing = window->show_listing(result.title, result.listing);
    window->show_result(result, listing);
  }
};

QStringList row_texts(const QAbstractItemModel& model, int row) {
  QStringList out;
  for (int c = 0; c < model.columnCount(); ++c) {
    out << model.data(model.index(row, c)).toString();
  }
  return out;
}

TEST(ResultFormat, NumbersAndPValues) {
  struct Case {
    double value;
    const char* number;
    const char* p;
  };
  const Case cases[] = {
      {2.0, "2", "1.0000"},  {0.0, "0", "0"}, {-3.0, "-3", "0"}, {0.25634, "0.256", "0.2563"}, {0.0423, "0.042", "0.0423"},
      {3.2e-7, "0.000", "3.2e-07"}, {results::k_nan, "—", "—"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(format_number(c.value).toStdString(), c.number);
    // P values are between 0 and 1; values beyond are shown as their bound would be.
    if (std::isnan(c.value) || (c.value > 0 && c.value < 1)) {
      EXPECT_EQ(format_p(c.value).toStdString(), c.p);
    }
  }
  // A P of 1 reads like its neighbours in the column ("1.0000" beside "0.5238").
  EXPECT_EQ(format_p(1.0), "1.0000");
  EXPECT_EQ(format_p(0.0), "0");
}

TEST_F(ResultsWindowTest, TableHoldsTheModelsValuesWithMarksDashesAndFootnotes) {
  const CommandResult result = test3sr_result();
  show(result);
  ASSERT_EQ(window->tabs()->currentIndex(), ResultsWindow::TableTab);
  auto* model = dynamic_cast<ComponentTableModel*>(window->table()->model());
  ASSERT_NE(model, nullptr);

  QStringList headers;
  for (int c = 0; c < model->columnCount(); ++c) {
    headers << model->headerData(c, Qt::Horizontal).toString();
  }
  EXPECT_EQ(headers, (QStringList{"Group", "Occasion", "chi²", "df", "P", "Method", "Signed statistic", "LOR", "G²",
                                  "P (G²)", "Note"}));
  ASSERT_EQ(model->rowCount(), 8);

  // Every row holds its component's numbers, unrounded behind the text.
  const ComponentColumn numeric[] = {ComponentColumn::Occasion, ComponentColumn::Statistic, ComponentColumn::Df,
                                     ComponentColumn::P, ComponentColumn::Signed};
  for (int row = 0; row < model->rowCount(); ++row) {
    const Component& c = result.tests[static_cast<size_t>(row / 4)].components[static_cast<size_t>(row % 4)];
    const double expected[] = {static_cast<double>(c.occasion), c.statistic, c.df, c.p,
                               c.signed_statistic.value_or(results::k_nan)};
    for (size_t k = 0; k < std::size(numeric); ++k) {
      const double shown = model->data(model->index(row, model->position_of(numeric[k])), k_value_role).toDouble();
      EXPECT_CLOSE(shown, expected[k], 0) << "row " << row << " column " << k;
    }
  }

  EXPECT_EQ(row_texts(*model, 0),
            (QStringList{"1", "2", "0.256", "1", "0.6127", "asymptotic", "-0.506", "-0.400", "0.260", "0.6100", ""}));
  EXPECT_EQ(row_texts(*model, 4).mid(0, 7),
            (QStringList{"2", "2", "0.256", "1", "0.6127", "asymptotic", "-1.012"}));
  // P < 0.05 is marked; 0.6127 is not.
  const int p = model->position_of(ComponentColumn::P);
  EXPECT_TRUE(model->data(model->index(1, p), k_marked_role).toBool());
  EXPECT_TRUE(model->data(model->index(1, p), Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(model->data(model->index(3, p), k_marked_role).toBool());
  EXPECT_FALSE(model->data(model->index(0, p), k_marked_role).toBool());
  EXPECT_EQ(model->data(model->index(3, p)).toString(), "3.2e-07");
  EXPECT_EQ(model->data(model->index(1, model->position_of(ComponentColumn::Method))).toString(), "exact");
  EXPECT_EQ(model->data(model->index(3, model->position_of(ComponentColumn::Method))).toString(), "pooled");
  // Numbers right-aligned, words left-aligned.
  EXPECT_TRUE(model->data(model->index(0, p), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  EXPECT_TRUE(model->data(model->index(0, model->position_of(ComponentColumn::Method)), Qt::TextAlignmentRole).toInt() &
              Qt::AlignLeft);

  // The component that could not be computed: dashes, the reason as tooltip and footnote 1;
  // the pooled one points at footnote 2; the same notes of group 2 share the numbers.
  EXPECT_EQ(row_texts(*model, 2),
            (QStringList{"1", "4", "—", "0", "—", "not computable", "", "", "", "", "1"}));
  EXPECT_EQ(model->data(model->index(2, model->position_of(ComponentColumn::Statistic)), Qt::ToolTipRole).toString(),
            "no animal released at this occasion was seen again");
  EXPECT_EQ(model->data(model->index(3, model->position_of(ComponentColumn::Note))).toString(), "2");
  EXPECT_EQ(model->data(model->index(6, model->position_of(ComponentColumn::Note))).toString(), "1");
  EXPECT_EQ(model->footnotes(),
            (QStringList{"no animal released at this occasion was seen again", "columns 2 and 3 pooled"}));

  // Under the table: the footnotes, then each group's sums with their reading.
  const QString notes = window->table_notes()->toPlainText();
  EXPECT_TRUE(notes.contains("1. no animal released at this occasion was seen again")) << notes.toStdString();
  EXPECT_TRUE(notes.contains("TEST3.SR, group 2"));
  EXPECT_TRUE(notes.contains("Sum of TEST3.SR"));
  EXPECT_TRUE(notes.contains("5.8797"));
  EXPECT_TRUE(notes.contains("more transients than expected"));
}

TEST_F(ResultsWindowTest, SessionListsEveryResultAndListingAndKeepsThemAcrossWindows) {
  auto session = std::make_shared<ResultSession>();
  session->set_summary({"Name of the file =>dipper"}, "dipper");
  window = std::make_unique<ResultsWindow>(nullptr, nullptr, session);

  window->show_listing("History", {"   1   2", "   1   0"});
  // A listing alone has the Listing tab only.
  EXPECT_EQ(window->windowTitle(), "History");
  EXPECT_FALSE(window->tabs()->isTabVisible(ResultsWindow::TableTab));
  EXPECT_FALSE(window->tabs()->isTabVisible(ResultsWindow::PlotTab));
  EXPECT_FALSE(window->tabs()->isTabVisible(ResultsWindow::DetailsTab));
  EXPECT_EQ(window->tabs()->currentIndex(), ResultsWindow::ListingTab);
  EXPECT_EQ(window->list()->count(), 2);

  const CommandResult result = test3sr_result();
  show(result);  // its listing entry becomes the result's entry
  window->show_listing("log-book since the last load", {"clean data"});
  window->show_listing("History", {"   1   2", "   0   1"});  // the data changed: the new History replaces the old
  ASSERT_EQ(session->size(), 3u);
  QTreeWidget* list = window->results_list();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Test3.SR");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "dipper.inp");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "1, 2");
  EXPECT_EQ(list->topLevelItem(0)->text(3), "17:05:09");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "log-book since the last load");
  EXPECT_EQ(list->topLevelItem(2)->text(0), "History");
  EXPECT_EQ(list->topLevelItem(2)->text(1), "dipper");
  EXPECT_EQ(window->list()->line(1), "   0   1");

  // Choosing the result shows it whole: title, table, details, the listing byte for byte.
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_EQ(window->windowTitle(), "Test3.SR");
  EXPECT_EQ(window->tabs()->currentIndex(), ResultsWindow::TableTab);
  EXPECT_TRUE(window->tabs()->isTabVisible(ResultsWindow::PlotTab));
  EXPECT_EQ(window->details()->toPlainText(), "component table of group 1\n  2  0.2563  1");
  ASSERT_EQ(window->list()->count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window->list()->line(i).toStdString(), result.listing[static_cast<size_t>(i)]);
  }
  window->list()->select_line(2);
  window->list()->select_line(0);
  window->list()->actions().front()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), result.listing[0] + "\n" + result.listing[2]);

  // The tab a user picks stays picked for the next result.
  window->tabs()->tabBarClicked(ResultsWindow::DetailsTab);
  show(c_hat_result());
  EXPECT_EQ(window->tabs()->currentIndex(), ResultsWindow::DetailsTab);
  // ... and so does one picked from the keyboard (Alt+P).
  window->tabs()->setCurrentIndex(ResultsWindow::PlotTab);
  window->select(0);
  EXPECT_EQ(window->tabs()->currentIndex(), ResultsWindow::PlotTab);

  // A new window on the same session shows every entry, the last one selected.
  window = std::make_unique<ResultsWindow>(nullptr, nullptr, session);
  EXPECT_EQ(window->results_list()->topLevelItemCount(), 4);
  EXPECT_EQ(window->selected(), std::optional<size_t>(3));
  EXPECT_EQ(window->windowTitle(), "Summary and c-hat");
}

template <typename Series>
std::vector<Series*> series_of(QChartView* view) {
  std::vector<Series*> out;
  for (QAbstractSeries* s : view->chart()->series()) {
    if (auto* typed = dynamic_cast<Series*>(s)) {
      out.push_back(typed);
    }
  }
  return out;
}

TEST_F(ResultsWindowTest, AVerticalAxisTitleShrinksToStayWholeInAShortPlot) {
  const CommandResult result = test3sr_result();
  show(result);
  auto* view = dynamic_cast<QChartView*>(window->plots().at(0).widget);
  ASSERT_NE(view, nullptr);
  QAbstractAxis* y = view->chart()->axes(Qt::Vertical).at(0);
  const qreal given = y->titleFont().pointSizeF();
  for (const QSizeF size : {QSizeF(640, 260), QSizeF(640, 600)}) {
    view->chart()->resize(size);
    QApplication::processEvents();
    const qreal room = view->chart()->plotArea().height();
    const qreal title = QFontMetricsF(y->titleFont()).horizontalAdvance(y->titleText());
    // Whole, or as small as a title gets (6 points).
    EXPECT_TRUE(title <= room || y->titleFont().pointSizeF() == 6) << size.height() << ": " << title << " > " << room;
    // Never larger than the font it was given: back to it where there is room.
    EXPECT_LE(y->titleFont().pointSizeF(), given);
    if (size.height() > 500) {
      EXPECT_EQ(y->titleFont().pointSizeF(), given);
    }
  }
}

TEST_F(ResultsWindowTest, PlotSeriesHoldTheResultsValues) {
  const CommandResult result = test3sr_result();
  show(result);
  const auto& plots = window->plots();
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(window->plot_chooser()->count(), 2);

  // Signed statistic: the band, then one line per group with the components that have one.
  auto* signed_view = dynamic_cast<QChartView*>(plots[0].widget);
  ASSERT_NE(signed_view, nullptr);
  EXPECT_EQ(plots[0].name, "Signed statistic by occasion");
  const auto bands = series_of<QAreaSeries>(signed_view);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_DOUBLE_EQ(bands[0]->upperSeries()->at(0).y(), 1.96);
  EXPECT_DOUBLE_EQ(bands[0]->lowerSeries()->at(0).y(), -1.96);
  const auto lines = series_of<QLineSeries>(signed_view);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]->name(), "group 2");
  EXPECT_EQ(lines[1]->points(), (QList<QPointF>{{2, -1.012}, {3, -2.031}, {5, 0.8}}));

  // P values on a log scale: every computed component, P below the floor drawn at it, and
  // the 0.05 line across.
  auto* p_view = dynamic_cast<QChartView*>(plots[1].widget);
  ASSERT_NE(p_view, nullptr);
  const auto points = series_of<QScatterSeries>(p_view);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0]->name(), "group 1");
  // Two series side by side: group 1 a little left of each occasion, group 2 right.
  const double half = k_dodge_step / 2;
  EXPECT_EQ(points[0]->points(), (QList<QPointF>{{2 - half, 0.6127}, {3 - half, 0.0423}, {5 - half, 3.2e-7}}));
  EXPECT_EQ(points[1]->points().front(), QPointF(2 + half, 0.6127));
  const auto level = series_of<QLineSeries>(p_view);
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0]->name(), "P = 0.05");
  EXPECT_DOUBLE_EQ(level[0]->at(0).y(), 0.05);
  // The axis holds every point with room around it, P = 1 and the smallest P included.
  auto* log_axis = dynamic_cast<QLogValueAxis*>(p_view->chart()->axes(Qt::Vertical).at(0));
  ASSERT_NE(log_axis, nullptr);
  EXPECT_LT(log_axis->min(), 3.2e-7 / 1.5);
  EXPECT_GT(log_axis->max(), 1.5);
  EXPECT_EQ(log_axis->titleText(), "P (log scale)");

  // A multisite test: one series of P values per site, named by it; no signed statistic.
  CommandResult test3g;
  test3g.title = "TEST3G";
  TestResult t;
  t.test = "TEST3G";
  t.group = 1;
  for (int occasion = 2; occasion <= 3; ++occasion) {
    for (int site = 1; site <= 2; ++site) {
      t.components.push_back(component(occasion, 3.0, 2, 0.1 * occasion + 0.01 * site, Method::Asymptotic));
      t.components.back().site = site;
    }
  }
  t.components[2].p = 1e-20;  // occasion 3, site 1: below what a log axis can show
  test3g.tests.push_back(t);
  show(test3g);
  ASSERT_EQ(window->plots().size(), 1u);
  auto* sites_view = dynamic_cast<QChartView*>(window->plots()[0].widget);
  const auto sites = series_of<QScatterSeries>(sites_view);
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[1]->name(), "site 2");
  EXPECT_EQ(sites[1]->points(), (QList<QPointF>{{2 + half, 0.22}, {3 + half, 0.32}}));
  EXPECT_EQ(sites[0]->points(), (QList<QPointF>{{2 - half, 0.21}, {3 - half, k_smallest_plotted_p}}));
  EXPECT_EQ(sites_view->chart()->axes(Qt::Vertical).at(0)->titleText(),
            "P (log scale; below 1e-12 at 1e-12)");
  EXPECT_EQ(window->table()->model()->headerData(1, Qt::Horizontal).toString(), "Site");

  // c-hat: one bar per group. Its statistics have no df, P or reading: no such columns.
  show(c_hat_result());
  EXPECT_FALSE(window->table_notes()->toPlainText().contains("Reading"));
  EXPECT_FALSE(window->table_notes()->toPlainText().contains("df"));
  ASSERT_EQ(window->plots().size(), 1u);
  auto* c_view = dynamic_cast<QChartView*>(window->plots()[0].widget);
  ASSERT_NE(c_view, nullptr);
  const auto bars = series_of<QBarSeries>(c_view);
  ASSERT_EQ(bars.size(), 1u);
  ASSERT_EQ(bars[0]->barSets().size(), 1);
  EXPECT_DOUBLE_EQ(bars[0]->barSets()[0]->at(0), 1.2);
  EXPECT_DOUBLE_EQ(bars[0]->barSets()[0]->at(1), 2.4);

  // M-array: a heat map panel per matrix, and the matrix as the table.
  show(marray_result());
  ASSERT_EQ(window->plots().size(), 1u);
  auto* heat = dynamic_cast<HeatMapWidget*>(window->plots()[0].widget);
  ASSERT_NE(heat, nullptr);
  ASSERT_EQ(heat->panels().size(), 1u);
  EXPECT_EQ(heat->panels()[0].values, test::mat({{5, 1, 0}, {0, 7, 2}, {0, 0, 4}}));
  const QAbstractItemModel* marray = window->table()->model();
  ASSERT_NE(marray, nullptr);
  EXPECT_EQ(row_texts(*marray, 1), (QStringList{"2", "0", "7", "2"}));
}

TEST_F(ResultsWindowTest, BootstrapDistributionIsAHistogramWithTheObservedValue) {
  // 25 replicates 0..24 and one not computable: 5 bins of width 24 / 5, five values each.
  std::vector<double> replicates;
  for (int i = 0; i < 25; ++i) {
    replicates.push_back(i);
  }
  replicates.push_back(results::k_nan);
  const Histogram h = histogram(replicates);
  EXPECT_DOUBLE_EQ(h.first_edge, 0);
  EXPECT_DOUBLE_EQ(h.width, 4.8);
  EXPECT_EQ(h.counts, (std::vector<int>{5, 5, 5, 5, 5}));
  EXPECT_EQ(histogram({3, 3, 3}).counts, (std::vector<int>{0, 0, 3, 0, 0}));
  EXPECT_TRUE(histogram({results::k_nan}).counts.empty());

  CommandResult r;
  r.title = "Bootstrap GOF and c-hat";
  TestResult t;
  t.test = "BOOTSTRAP";
  t.group = 2;
  t.statistics.push_back({"observed", "Observed Chi2", 30.5, 12, results::k_nan, "", ""});
  t.replicates = replicates;
  r.tests.push_back(t);
  show(r);
  ASSERT_EQ(window->plots().size(), 1u);
  EXPECT_EQ(window->plots()[0].name, "Bootstrap distribution, group 2");
  auto* view = dynamic_cast<QChartView*>(window->plots()[0].widget);
  ASSERT_NE(view, nullptr);
  const auto bars = series_of<QAreaSeries>(view);
  ASSERT_EQ(bars.size(), 1u);
  // The outline of each bar: up at its left edge, across at its count, down at its right edge.
  const QList<QPointF> outline = bars[0]->upperSeries()->points();
  ASSERT_EQ(outline.size(), 20);
  EXPECT_EQ(outline[1], QPointF(0, 5));
  EXPECT_EQ(outline[2], QPointF(4.8, 5));
  const auto observed = series_of<QLineSeries>(view);
  ASSERT_EQ(observed.size(), 1u);
  EXPECT_DOUBLE_EQ(observed[0]->at(0).x(), 30.5);
  EXPECT_DOUBLE_EQ(observed[0]->at(1).x(), 30.5);
}

TEST_F(ResultsWindowTest, PlotsSaveAsPngAndSvg) {
  show(test3sr_result());
  for (const ResultPlot& plot : window->plots()) {
    SCOPED_TRACE(plot.name.toStdString());
    const QString png = QString::fromStdString((dir / (plot.file_stem.toStdString() + ".png")).string());
    const QString svg = QString::fromStdString((dir / (plot.file_stem.toStdString() + ".svg")).string());
    ASSERT_TRUE(save_plot_png(plot.widget, png, {800, 500}));
    ASSERT_TRUE(save_plot_svg(plot.widget, svg, {800, 500}));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(1600, 1000));
    // Something was drawn: not every pixel is the white background.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; y += 7) {
      for (int x = 0; x < image.width() && !drawn; x += 7) {
        drawn = image.pixel(x, y) != qRgb(255, 255, 255);
      }
    }
    EXPECT_TRUE(drawn);
    const std::string text = test::read_bytes(svg.toStdString());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("Occasion"), std::string::npos);
  }
}

TEST_F(ResultsWindowTest, SavedTextIsTheListingByteForByte) {
  const CommandResult result = test3sr_result();
  show(result);
  const auto path = dir / "test3sr.txt";
  ASSERT_TRUE(window->save_selected_text(QString::fromStdString(path.string())));
  EXPECT_EQ(test::read_bytes(path),
            "TEST3.SR, group =1\n__   2____   1____-0.51__\n*******************************************\n");
}

// The text of a PDF file, by pdftotext (poppler-utils).
QString pdf_text(const std::filesystem::path& pdf) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf.string()), QStringLiteral("-")});
  EXPECT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
  return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

TEST_F(ResultsWindowTest, PdfReportHoldsSummaryLogbookAndEveryResult) {
  auto session = std::make_shared<ResultSession>();
  session->set_summary({"Name of the file =>dipper", "Number of groups =2"}, "dipper");
  session->set_logbook({"clean data"});
  window = std::make_unique<ResultsWindow>(nullptr, nullptr, session);
  show(test3sr_result());
  show(c_hat_result());
  show(test3g_with_tables());
  const auto pdf = dir / "report.pdf";
  ASSERT_TRUE(window->save_report_pdf(QString::fromStdString(pdf.string())));
  ASSERT_EQ(test::read_bytes(pdf).substr(0, 5), "%PDF-");

  const QString text = pdf_text(pdf);
  // Table cells whole on one line: the tables are laid out for the printer's page.
  for (const char* expected : {"Data summary", "Name of the file =>dipper", "Log-book", "clean data", "Test3.SR",
                               "Sum of TEST3.SR", "N(0,1) statistic for transience", "Signed statistic",
                               "not computable", "Summary and c-hat", "TEST3G",
                               // the appendix: the tables of the components that carry one
                               "Appendix: the tables of the components", "TEST3G, group 1, occasion 3, site 2",
                               "pooled: columns of recapture at occasions 5 to 6 merged", "12 (9.40)", "8 (10.60)"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  }
  // The older file is replaced whole; no partial file is left beside it.
  EXPECT_FALSE(std::filesystem::exists(dir / "report.pdf.part"));
}

TEST_F(ResultsWindowTest, PrintButtonPrintsTheReportOnThePrinterChosen) {
  show(test3sr_result());
  show(c_hat_result());
  const auto pdf = dir / "printed.pdf";
  int asked = 0;
  // Cancelling the printer's setup prints nothing.
  window->set_printer_setup([&asked](QPrinter&) { return ++asked, false; });
  window->print_button()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // A printer that writes PDF, as the print dialog's "print to file" sets it up.
  window->set_printer_setup([&](QPrinter& printer) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  window->print_button()->click();
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const QString text = pdf_text(pdf);
  for (const char* expected : {"TALLIX report", "Test3.SR", "Sum of TEST3.SR", "Summary and c-hat"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  }
}

TEST_F(ResultsWindowTest, SelectedComponentShowsItsObservedAndExpectedTableWithMethodAndNote) {
  // A result whose components carry no table has no component pane.
  show(test3sr_result());
  EXPECT_TRUE(window->component_pane()->isHidden());

  show(test3g_with_tables());
  EXPECT_FALSE(window->component_pane()->isHidden());
  auto* model = dynamic_cast<ComponentTableModel*>(window->table()->model());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(window->component_table()->model(), nullptr);  // no component selected yet
  EXPECT_TRUE(window->component_heading()->text().contains("Select a row"));
  // The Method cell of the pooled component says what was pooled.
  const int method = model->position_of(ComponentColumn::Method);
  EXPECT_EQ(model->data(model->index(0, method)).toString(), "pooled");
  EXPECT_EQ(model->data(model->index(0, method), Qt::ToolTipRole).toString(),
            "pooled: columns of recapture at occasions 5 to 6 merged");

  window->table()->setCurrentIndex(model->index(0, 0));
  const QAbstractItemModel* cells = window->component_table()->model();
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->rowCount(), 2);
  ASSERT_EQ(cells->columnCount(), 3);
  EXPECT_EQ(row_texts(*cells, 0), (QStringList{"12 (9.40)", "3 (4.50)", "0 (0.50)"}));
  EXPECT_EQ(row_texts(*cells, 1), (QStringList{"8 (10.60)", "6 (4.50)", "1 (0.50)"}));
  EXPECT_DOUBLE_EQ(cells->data(cells->index(1, 0), k_value_role).toDouble(), 8);
  EXPECT_DOUBLE_EQ(cells->data(cells->index(1, 0), k_expected_role).toDouble(), 10.6);
  // The component's own names; a merged column one name a line, whole in its tooltip.
  EXPECT_EQ(cells->headerData(1, Qt::Vertical).toString(), "from site 1 + from site 2");
  EXPECT_EQ(cells->headerData(0, Qt::Horizontal).toString(), "occasion 4 site 1");
  EXPECT_EQ(cells->headerData(2, Qt::Horizontal).toString(), "occasion 5 site 1 +\noccasion 6 site 1");
  EXPECT_EQ(cells->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), "occasion 5 site 1 + occasion 6 site 1");
  const QString heading = window->component_heading()->text();
  EXPECT_TRUE(heading.contains("TEST3G, group 1, occasion 3, site 2 — pooled")) << heading.toStdString();
  EXPECT_TRUE(heading.contains("pooled: columns of recapture at occasions 5 to 6 merged"));

  // An exact test without expected counts: the observed counts alone.
  window->table()->setCurrentIndex(model->index(1, 0));
  cells = window->component_table()->model();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(row_texts(*cells, 1), (QStringList{"0", "3"}));
  EXPECT_TRUE(window->component_heading()->text().contains("occasion 4, site 1 — exact"));

  // A component without a table says so, with its reason.
  window->table()->setCurrentIndex(model->index(2, 0));
  EXPECT_EQ(window->component_table()->model(), nullptr);
  EXPECT_TRUE(window->component_heading()->text().contains("no animal released"));
  EXPECT_TRUE(window->component_heading()->text().contains("carries no table"));

  // Another result forgets the selection.
  show(test3g_with_tables());
  EXPECT_EQ(window->component_table()->model(), nullptr);
}

}  // namespace
}  // namespace tallix::gui
