// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/result_plots.hpp"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "gui/result_table.hpp"

namespace tallix::gui {

namespace {

using results::CommandResult;
using results::Component;
using results::TestResult;

// The standard normal quantile at 0.975: a signed statistic beyond plus or minus this value
// rejects a two-sided test at 0.05.
constexpr double k_z_band = 1.96;

QString plain(const std::string& text) { return QString::fromStdString(text); }

// The name of a series: the test (when the result has several), the group (when it has
// several) and the site.
QString series_name(const TestResult& test, bool with_test, bool with_group, std::optional<int> site) {
  // With one test, one group and no site, both flags are false and there is no site, so the group
  // name alone names the series and no series is left without a name.
  QStringList parts;
  if (with_test) {
    parts << plain(test.test);
  }
  if (with_group || (!with_test && !site)) {
    parts << group_name(test);
  }
  if (site) {
    parts << QStringLiteral("site %1").arg(*site);
  }
  return parts.join(QStringLiteral(", "));
}

// Whether series names must tell tests and groups apart: a test or group shared by every plotted
// series is left out of the names.
struct Naming {
  bool with_test = false;
  bool with_group = false;
};

// Counts distinct test names and group numbers across the plotted tests; two tests on one group
// give with_test true and with_group false.
Naming naming_of(const std::vector<const TestResult*>& tests) {
  std::set<std::string> names;
  std::set<int> groups;
  for (const TestResult* t : tests) {
    names.insert(t->test);
    groups.insert(t->group);
  }
  return {names.size() > 1, groups.size() > 1};
}

// The title of a vertical axis runs along the plot's height: in a short plot (a small
// window, a large scale) a smaller font keeps it whole instead of cut ("Signed sta...").
// Each title keeps the font it was given and shrinks from it to no less than 6 points.
void fit_vertical_titles(QChart* chart) {
  constexpr qreal k_smallest = 6;
  const qreal room = chart->plotArea().height();
  if (room <= 0) {
    return;
  }
  for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
    if (axis->titleText().isEmpty()) {
      continue;
    }
    // The first size seen is stored on the axis, so a later, taller plot area grows the title back
    // to it instead of shrinking further from an already reduced size.
    QVariant given = axis->property("given_title_size");
    if (!given.isValid()) {
      given = axis->titleFont().pointSizeF();
      axis->setProperty("given_title_size", given);
    }
    qreal size = given.toReal();
    if (size <= 0) {
      continue;  // a font sized in pixels: left as it is
    }
    QFont font = axis->titleFont();
    font.setPointSizeF(size);
    // Half-point steps: a 10-point title too wide for the plot's height tries 9.5, then 9 and so
    // on, until it fits or reaches 6.
    while (size > k_smallest && QFontMetricsF(font).horizontalAdvance(axis->titleText()) > room) {
      size = std::max(k_smallest, size - 0.5);
      font.setPointSizeF(size);
    }
    // The font is set only when its size has changed, so a title that already fits is left
    // untouched.
    if (font.pointSizeF() != axis->titleFont().pointSizeF()) {
      axis->setTitleFont(font);
    }
  }
}

// Gives each chart the legend under the plot, square corners and title fitting, then puts it in a
// view; Qt's chart view takes ownership of the chart.
QChartView* new_view(QChart* chart, QWidget* parent) {
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setBackgroundRoundness(0);
  // A title's font changes the axis' width, not the plot's height: no loop.
  QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] { fit_vertical_titles(chart); });
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(320, 220);
  return view;
}

// An occasion axis: whole numbers only, half an occasion of room at each end.
QValueAxis* occasion_axis(double first, double last) {
  auto* axis = new QValueAxis;
  axis->setTitleText(QStringLiteral("Occasion"));
  axis->setRange(first - 0.5, last + 0.5);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  // Ticks anchored at 0, with at most about 15 labels: occasions 1 to 40 give ceil(40 / 15) = 3,
  // so ticks at 3, 6, ..., 39 on a range of 0.5 to 40.5.
  axis->setTickInterval(std::max(1.0, std::ceil((last - first + 1) / 15)));
  axis->setLabelFormat(QStringLiteral("%d"));
  return axis;
}

std::pair<double, double> occasion_range(const std::vector<const TestResult*>& tests) {
  // The bounds start out of reach so the first component sets both; the callers pass only tests
  // that have components with plotted values.
  double first = 1e300, last = -1e300;
  for (const TestResult* t : tests) {
    for (const Component& c : t->components) {
      first = std::min(first, static_cast<double>(c.occasion));
      last = std::max(last, static_cast<double>(c.occasion));
    }
  }
  return {first, last};
}

// A dashed line from x0 to x1 at height y; the caller adds it to the chart and attaches the axes.
QLineSeries* horizontal_line(double y, double x0, double x1, const QString& name, const QColor& color) {
  auto* line = new QLineSeries;
  line->setName(name);
  line->append(x0, y);
  line->append(x1, y);
  QPen pen(color);
  pen.setWidthF(1.5);
  pen.setStyle(Qt::DashLine);
  line->setPen(pen);
  return line;
}

QWidget* signed_statistic_plot(const std::vector<const TestResult*>& tests, QWidget* parent) {
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Signed statistic by occasion"));
  const auto [first, last] = occasion_range(tests);
  auto* x = occasion_axis(first, last);
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("Signed statistic (N(0,1))"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);

  // The band inside which a two-sided test at 0.05 does not reject.
  auto* upper = new QLineSeries;
  auto* lower = new QLineSeries;
  // The band runs between the padded ends of the occasion axis, so it spans the whole width of the
  // plot.
  upper->append(x->min(), k_z_band);
  upper->append(x->max(), k_z_band);
  lower->append(x->min(), -k_z_band);
  lower->append(x->max(), -k_z_band);
  auto* band = new QAreaSeries(upper, lower);
  band->setName(QStringLiteral("-1.96 .. 1.96"));
  band->setColor(QColor(225, 225, 225));
  band->setBorderColor(QColor(170, 170, 170));
  chart->addSeries(band);
  band->attachAxis(x);
  band->attachAxis(y);

  // The range holds at least -2.5 to 2.5, so the band always shows whole; larger statistics widen
  // it.
  double low = -2.5, high = 2.5;
  const Naming naming = naming_of(tests);
  for (const TestResult* test : tests) {
    // One line per site for the tests that have sites (a line through the sites of one
    // occasion would mean nothing), else one for the test.
    std::map<int, QLineSeries*> by_site;
    for (const Component& c : test->components) {
      if (c.signed_statistic && std::isfinite(*c.signed_statistic)) {
        // value_or(0) puts every component without a site into one series; the map makes each
        // series on the first use of its key and adds them in ascending site order.
        QLineSeries*& series = by_site[c.site.value_or(0)];
        if (series == nullptr) {
          series = new QLineSeries;
          series->setName(series_name(*test, naming.with_test, naming.with_group, c.site));
          series->setPointsVisible(true);
        }
        series->append(c.occasion, *c.signed_statistic);
        low = std::min(low, *c.signed_statistic);
        high = std::max(high, *c.signed_statistic);
      }
    }
    for (auto& [site, series] : by_site) {
      chart->addSeries(series);
      series->attachAxis(x);
      series->attachAxis(y);
    }
  }
  // Example: values reaching 3.4 with low still -2.5 give a margin of 0.59 and a range of
  // floor(-3.09) = -4 to ceil(3.99) = 4.
  const double margin = 0.1 * (high - low);
  y->setRange(std::floor(low - margin), std::ceil(high + margin));
  return new_view(chart, parent);
}

QWidget* p_value_plot(const std::vector<const TestResult*>& tests, QWidget* parent) {
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("P values by occasion"));
  const auto [first, last] = occasion_range(tests);
  auto* x = occasion_axis(first, last);
  auto* y = new QLogValueAxis;
  y->setTitleText(QStringLiteral("P (log scale)"));
  y->setBase(10);
  y->setLabelFormat(QStringLiteral("%g"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);

  // Starting at 0.01 makes the axis reach down to at least 0.005, half of 10^-2, so the P = 0.05
  // line always sits well inside.
  double smallest = 0.01;
  bool floored = false;
  const Naming naming = naming_of(tests);
  // Markers alternate between circle and square in the order the series are made, counted across
  // all tests.
  const QList<QScatterSeries::MarkerShape> shapes = {QScatterSeries::MarkerShapeCircle,
                                                     QScatterSeries::MarkerShapeRectangle};
  int n = 0;
  std::vector<QScatterSeries*> all;
  for (const TestResult* test : tests) {
    // One series per site for the tests that have sites, else one for the test.
    std::map<int, QScatterSeries*> by_site;
    for (const Component& c : test->components) {
      // A non-finite P is not drawn; a test whose P values are all non-finite is never passed
      // here.
      if (!std::isfinite(c.p)) {
        continue;
      }
      const int key = c.site.value_or(0);
      QScatterSeries*& series = by_site[key];
      if (series == nullptr) {
        series = new QScatterSeries;
        series->setName(series_name(*test, naming.with_test, naming.with_group, c.site));
        series->setMarkerSize(10);
        series->setMarkerShape(shapes[n % shapes.size()]);
        ++n;
      }
      // P values under the floor are drawn at it, since a log axis cannot show 0; floored records
      // this so the axis title can say so.
      const double p = std::max(c.p, k_smallest_plotted_p);
      floored = floored || c.p < k_smallest_plotted_p;
      smallest = std::min(smallest, p);
      series->append(c.occasion, p);
    }
    for (auto& [site, series] : by_site) {
      all.push_back(series);
    }
  }
  // Series side by side around each occasion, so that equal P values (those drawn at the
  // floor, most often) do not hide one another.
  const double step = all.size() > 1 ? std::min(k_dodge_step, 0.5 / static_cast<double>(all.size())) : 0.0;
  for (size_t k = 0; k < all.size(); ++k) {
    QList<QPointF> points = all[k]->points();
    for (QPointF& point : points) {
      point.rx() += (static_cast<double>(k) - static_cast<double>(all.size() - 1) / 2) * step;
    }
    // The shifted points replace the originals before the series goes into the chart.
    all[k]->replace(points);
    chart->addSeries(all[k]);
    all[k]->attachAxis(x);
    all[k]->attachAxis(y);
  }
  // The line spans the padded occasion axis, from x->min() to x->max().
  auto* level = horizontal_line(k_marked_p, x->min(), x->max(), QStringLiteral("P = 0.05"), QColor(200, 40, 40));
  chart->addSeries(level);
  level->attachAxis(x);
  level->attachAxis(y);
  // From half the decade below the smallest P to 2, so that no point sits half hidden on
  // the frame; the axis labels the whole decades in between, 1 included.
  y->setRange(std::pow(10.0, std::floor(std::log10(smallest))) / 2, 2.0);
  y->setMinorTickCount(0);
  if (floored) {
    // The floor is written in 'g' format in the title, once as the limit and once as where such
    // values are drawn.
    y->setTitleText(QStringLiteral("P (log scale; below %1 at %1)").arg(k_smallest_plotted_p, 0, 'g'));
  }
  return new_view(chart, parent);
}

QWidget* c_hat_plot(const std::vector<const TestResult*>& tests, QWidget* parent) {
  auto* set = new QBarSet(QStringLiteral("c-hat"));
  QStringList categories;
  // Starting at 1 keeps the c-hat = 1 line inside the y range, however small every c-hat is.
  double high = 1.0;
  for (const TestResult* test : tests) {
    std::vector<const results::Statistic*> values;
    for (const results::Statistic& s : test->statistics) {
      if (s.name == "c-hat" && std::isfinite(s.value)) {
        values.push_back(&s);
      }
    }
    for (const results::Statistic* s : values) {
      // One c-hat per test is that group's; several in one test are named by their labels.
      categories << (values.size() == 1 ? group_name(*test) + stopped_mark(*test) : plain(s->label));
      set->append(s->value);
      high = std::max(high, s->value);
    }
  }
  auto* series = new QBarSeries;
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsFormat(QStringLiteral("@value"));
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("c-hat of each group"));
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("c-hat"));
  // 15% above the largest bar, rounded up to a tenth: a largest c-hat of 1.3 gives ceil(14.95) /
  // 10 = 1.5.
  y->setRange(0, std::ceil(high * 1.15 * 10) / 10);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  // c-hat = 1: the data fit the model as well as expected.
  auto* one = new QValueAxis;
  one->setRange(0, 1);
  one->setVisible(false);
  chart->addAxis(one, Qt::AlignBottom);
  auto* line = horizontal_line(1.0, 0, 1, QStringLiteral("c-hat = 1"), QColor(200, 40, 40));
  chart->addSeries(line);
  line->attachAxis(one);
  line->attachAxis(y);
  return new_view(chart, parent);
}

QWidget* marray_plot(const std::vector<const TestResult*>& tests, QWidget* parent) {
  std::vector<HeatMapWidget::Panel> panels;
  for (const TestResult* test : tests) {
    // One matrix per site of release a; row i is release occasion i + 1, column j the next
    // capture at occasion j / s + 2 in site j % s + 1 (0-based i and j, s sites).
    const Index sites = static_cast<Index>(test->marray.size());
    // Example: with 2 sites, columns 0 to 3 get occasions 2, 2, 3, 3 and sites 1, 2, 1, 2.
    for (Index site = 0; site < sites; ++site) {
      HeatMapWidget::Panel panel;
      panel.values = test->marray[static_cast<size_t>(site)];
      panel.title = group_name(*test);
      // With a single site the title is just the group's name.
      if (sites > 1) {
        panel.title += QStringLiteral(", released in site %1").arg(site + 1);
      }
      for (Index i = 0; i < panel.values.rows(); ++i) {
        panel.row_labels << QString::number(i + 1);
      }
      for (Index j = 0; j < panel.values.cols(); ++j) {
        panel.column_labels << QString::number(j / sites + 2);
        if (sites > 1) {
          panel.column_sites << QString::number(j % sites + 1);
        }
      }
      panels.push_back(std::move(panel));
    }
  }
  return new HeatMapWidget(std::move(panels), parent);
}

}  // namespace

Histogram histogram(const std::vector<double>& values) {
  std::vector<double> finite;
  for (double v : values) {
    if (std::isfinite(v)) {
      finite.push_back(v);
    }
  }
  Histogram h;
  // No finite values: no bins, with first_edge and width left at their defaults.
  if (finite.empty()) {
    return h;
  }
  const auto [lo, hi] = std::minmax_element(finite.begin(), finite.end());
  // Bins: ceil(sqrt(n)) held between 5 and 50; 10 values give 4, raised to 5, and 3000 values give
  // 55, cut to 50.
  const int bins = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(finite.size())))), 5, 50);
  // A distribution of one value still gets bins of width 1 around it.
  const double width = *hi > *lo ? (*hi - *lo) / bins : 1.0;
  // For one distinct value the bins are centred on it: the value 7 with 5 bins of width 1 gives
  // edges from 4.5 to 9.5.
  h.first_edge = *hi > *lo ? *lo : *lo - bins * width / 2;
  h.width = width;
  h.counts.assign(static_cast<size_t>(bins), 0);
  for (double v : finite) {
    // The clamp puts the maximum, whose index works out to exactly bins, into the last bin, and
    // keeps rounding from going past either end.
    const auto k = static_cast<size_t>(std::clamp(static_cast<int>((v - h.first_edge) / width), 0, bins - 1));
    ++h.counts[k];
  }
  return h;
}

namespace {

QWidget* bootstrap_plot(const TestResult& test, QWidget* parent) {
  const Histogram h = histogram(test.replicates);
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Bootstrap distribution, ") + group_name(test) + stopped_mark(test));
  auto* x = new QValueAxis;
  x->setTitleText(QStringLiteral("Chi2 of the replicates"));
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("Replicates"));
  y->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);

  // The bars as one stepped outline over the axis, filled.
  auto* outline = new QLineSeries;
  // At least 1, so the y range never shrinks to zero height.
  double highest = 1;
  for (size_t k = 0; k < h.counts.size(); ++k) {
    const double left = h.first_edge + static_cast<double>(k) * h.width;
    // Each bin adds four points, up its left edge, across its top and down its right edge, so
    // neighbouring bins meet on the axis and the outline stays one line.
    outline->append(left, 0);
    outline->append(left, h.counts[k]);
    outline->append(left + h.width, h.counts[k]);
    outline->append(left + h.width, 0);
    highest = std::max(highest, static_cast<double>(h.counts[k]));
  }
  auto* bars = new QAreaSeries(outline);
  bars->setName(QStringLiteral("replicates"));
  bars->setColor(QColor(140, 170, 215));
  bars->setBorderColor(QColor(60, 90, 140));
  chart->addSeries(bars);
  bars->attachAxis(x);
  bars->attachAxis(y);

  // The x range covers every bin, then widens to take in the observed value when it lies outside
  // them.
  double low = h.first_edge, high = h.first_edge + h.width * static_cast<double>(h.counts.size());
  const auto observed = std::find_if(test.statistics.begin(), test.statistics.end(),
                                     [](const results::Statistic& s) { return s.name == "observed"; });
  // The observed statistic is found by its name "observed"; its line rises 5% above the tallest
  // bar.
  if (observed != test.statistics.end() && std::isfinite(observed->value)) {
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("observed %1").arg(format_number(observed->value)));
    line->append(observed->value, 0);
    line->append(observed->value, highest * 1.05);
    QPen pen(QColor(200, 40, 40));
    pen.setWidthF(2);
    line->setPen(pen);
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    low = std::min(low, observed->value);
    high = std::max(high, observed->value);
  }
  const double margin = 0.03 * (high - low);
  x->setRange(low - margin, high + margin);
  y->setRange(0, std::ceil(highest * 1.1));
  return new_view(chart, parent);
}

}  // namespace

// Sorts the tests into four shared plots by what they hold, each gathering every test that
// qualifies; the plots come in a fixed order: signed statistic, P values, m-array, c-hat, then one
// bootstrap histogram for each test with a finite replicate.
std::vector<ResultPlot> make_plots(const CommandResult& result, QWidget* parent) {
  std::vector<const TestResult*> signed_tests, p_tests, marray_tests, c_hat_tests;
  for (const TestResult& test : result.tests) {
    bool has_signed = false, has_p = false;
    for (const Component& c : test.components) {
      has_signed = has_signed || (c.signed_statistic && std::isfinite(*c.signed_statistic));
      has_p = has_p || std::isfinite(c.p);
    }
    if (has_signed) {
      signed_tests.push_back(&test);
    }
    if (has_p) {
      p_tests.push_back(&test);
    }
    if (!test.marray.empty()) {
      marray_tests.push_back(&test);
    }
    if (std::any_of(test.statistics.begin(), test.statistics.end(),
                    [](const results::Statistic& s) { return s.name == "c-hat" && std::isfinite(s.value); })) {
      c_hat_tests.push_back(&test);
    }
  }
  std::vector<ResultPlot> plots;
  if (!signed_tests.empty()) {
    plots.push_back({QStringLiteral("Signed statistic by occasion"), QStringLiteral("signed-statistic"),
                     signed_statistic_plot(signed_tests, parent)});
  }
  if (!p_tests.empty()) {
    plots.push_back({QStringLiteral("P values by occasion"), QStringLiteral("p-values"), p_value_plot(p_tests, parent)});
  }
  if (!marray_tests.empty()) {
    plots.push_back({QStringLiteral("M-array heat map"), QStringLiteral("m-array"), marray_plot(marray_tests, parent)});
  }
  if (!c_hat_tests.empty()) {
    plots.push_back({QStringLiteral("c-hat of each group"), QStringLiteral("c-hat"), c_hat_plot(c_hat_tests, parent)});
  }
  for (const TestResult& test : result.tests) {
    if (std::any_of(test.replicates.begin(), test.replicates.end(), [](double v) { return std::isfinite(v); })) {
      plots.push_back({QStringLiteral("Bootstrap distribution, ") + group_name(test) + stopped_mark(test),
                       QStringLiteral("bootstrap-group-%1").arg(test.group), bootstrap_plot(test, parent)});
    }
  }
  return plots;
}

// --- heat map ---

HeatMapWidget::HeatMapWidget(std::vector<Panel> panels, QWidget* parent)
    : QWidget(parent), m_panels(std::move(panels)) {
  // The same minimum size as a chart view, on a white background.
  setMinimumSize(320, 220);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

QSize HeatMapWidget::sizeHint() const { return {640, 480}; }

// Painting goes through paint_into, so the widget on screen and the exported images are drawn by
// the same code.
void HeatMapWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paint_into(painter, rect());
}

// The painter's state is saved here and restored on each return, so callers get it back unchanged.
void HeatMapWidget::paint_into(QPainter& painter, const QRectF& area) const {
  painter.save();
  painter.fillRect(area, Qt::white);
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const double line = metrics.height();

  painter.setPen(Qt::black);
  QFont title_font = font;
  title_font.setBold(true);
  title_font.setPixelSize(14);
  painter.setFont(title_font);
  const QRectF title_rect(area.left(), area.top() + 4, area.width(), line * 1.4);
  painter.drawText(title_rect, Qt::AlignCenter,
                   QStringLiteral("M-array: release occasion (rows) by next-capture occasion (columns)"));
  painter.setFont(font);
  // Without panels only the title is drawn.
  if (m_panels.empty()) {
    painter.restore();
    return;
  }

  // One highest count for all panels, so equal shades mean equal counts across panels.
  double highest = 0;
  for (const Panel& p : m_panels) {
    if (p.values.size() > 0) {
      highest = std::max(highest, p.values.maxCoeff());
    }
  }
  // What the shades mean goes under the title, once the panels are drawn.
  const QRectF key_rect(area.left(), title_rect.bottom(), area.width(), line);
  bool counts_hidden = false;
  const int n = static_cast<int>(m_panels.size());
  // A near-square grid: 5 panels give ceil(sqrt(5)) = 3 columns and (5 + 2) / 3 = 2 rows.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + columns - 1) / columns;
  const QRectF grid(area.left(), key_rect.bottom() + 4, area.width(), area.bottom() - key_rect.bottom() - 4);
  const double pw = grid.width() / columns;
  const double ph = grid.height() / rows;

  for (int k = 0; k < n; ++k) {
    const Panel& p = m_panels[static_cast<size_t>(k)];
    const bool by_site = !p.column_sites.isEmpty();
    const QRectF cell_area(grid.left() + (k % columns) * pw, grid.top() + (k / columns) * ph, pw, ph);
    painter.drawText(QRectF(cell_area.left(), cell_area.top(), pw, line), Qt::AlignCenter, p.title);
    // Room for row labels of three digits, plus one line for the rotated axis title.
    const double left_margin = metrics.horizontalAdvance(QStringLiteral("000")) + line + 8;
    // Under the cells: the occasions (and the sites), then the axis title.
    const double label_lines = by_site ? 2 : 1;
    const QRectF cells(cell_area.left() + left_margin, cell_area.top() + line + 4, pw - left_margin - 10,
                       ph - (label_lines + 2) * line - 12);
    const Index nr = p.values.rows(), nc = p.values.cols();
    // Empty matrices and panels too small for any cell are skipped, keeping only their titles.
    if (nr == 0 || nc == 0 || cells.width() <= 0 || cells.height() <= 0) {
      continue;
    }
    const double cw = cells.width() / static_cast<double>(nc);
    const double ch = cells.height() / static_cast<double>(nr);
    // Counts in the cells when the largest fits, in a smaller font if need be.
    const QString widest = format_number(p.values.maxCoeff());
    QFont count_font = font;
    // A 10-pixel font is tried when the widest count does not fit at 12; counts are shown only
    // when they fit in that font and a cell is one line high.
    if (cw < metrics.horizontalAdvance(widest) + 6) {
      count_font.setPixelSize(10);
    }
    const bool show_counts = cw >= QFontMetricsF(count_font).horizontalAdvance(widest) + 4 && ch >= line;
    counts_hidden = counts_hidden || !show_counts;
    // Labels are read back as occasion numbers; a cell past the end of its labels counts as
    // occasion 0.
    auto occasion = [](const QStringList& labels, Index i) {
      return i < labels.size() ? labels[static_cast<qsizetype>(i)].toInt() : 0;
    };
    for (Index i = 0; i < nr; ++i) {
      for (Index j = 0; j < nc; ++j) {
        const double v = p.values(i, j);
        const QRectF r(cells.left() + static_cast<double>(j) * cw, cells.top() + static_cast<double>(i) * ch, cw, ch);
        // Example: on the row of release occasion 3, the columns of occasions 2 and 3 are grey and
        // those of 4 are shaded.
        if (occasion(p.column_labels, j) <= occasion(p.row_labels, i)) {
          // No animal can be caught next before it was released.
          painter.fillRect(r, QColor(238, 238, 238));
          continue;
        }
        // The count as a fraction of the highest; a non-finite count, or a highest of 0, gives
        // white.
        const double t = highest > 0 && std::isfinite(v) ? std::clamp(v / highest, 0.0, 1.0) : 0.0;
        // From white to a dark blue, darker for more animals.
        const QColor color(static_cast<int>(255 - t * (255 - 31)), static_cast<int>(255 - t * (255 - 86)),
                           static_cast<int>(255 - t * (255 - 160)));
        painter.fillRect(r, color);
        painter.setPen(QColor(210, 210, 210));
        painter.drawRect(r);
        // Zero counts stay blank; past half the darkest shade the text turns white to be read.
        if (show_counts && v != 0) {
          painter.setPen(t > 0.5 ? Qt::white : Qt::black);
          painter.setFont(count_font);
          painter.drawText(r, Qt::AlignCenter, format_number(v));
          painter.setFont(font);
        }
      }
    }
    painter.setPen(Qt::black);
    // Row labels are right-aligned in the left margin, one centred on each row of cells.
    for (Index i = 0; i < nr && i < p.row_labels.size(); ++i) {
      painter.drawText(QRectF(cells.left() - left_margin + line, cells.top() + static_cast<double>(i) * ch,
                              left_margin - line - 4, ch),
                       Qt::AlignRight | Qt::AlignVCenter, p.row_labels[i]);
    }
    double below = cells.bottom() + 2;
    if (by_site) {
      // A site under each column when there is room, the occasion under each block of
      // columns, and a dark line between blocks.
      // Sites small and grey ("s2"), occasions in bold, so that the two rows do not read
      // as one number over another.
      QFont site_font = font;
      site_font.setPixelSize(10);
      painter.setFont(site_font);
      painter.setPen(QColor(90, 90, 90));
      if (cw >= QFontMetricsF(site_font).horizontalAdvance(QStringLiteral("s0 "))) {
        for (Index j = 0; j < nc && j < p.column_sites.size(); ++j) {
          painter.drawText(QRectF(cells.left() + static_cast<double>(j) * cw, below, cw, line),
                           Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("s") + p.column_sites[j]);
        }
      }
      QFont occasion_font = font;
      occasion_font.setBold(true);
      painter.setFont(occasion_font);
      painter.setPen(Qt::black);
      below += line;
      Index start = 0;
      // Walks the columns and closes a block where the label changes or the labels run out: labels
      // 2, 2, 3, 3 give blocks 0..2 and 2..4, each label centred under its block, with a line at
      // column 2.
      for (Index j = 1; j <= nc; ++j) {
        if (j == nc || j >= p.column_labels.size() || p.column_labels[j] != p.column_labels[start]) {
          const double x0 = cells.left() + static_cast<double>(start) * cw;
          const double x1 = cells.left() + static_cast<double>(j) * cw;
          if (start < p.column_labels.size()) {
            painter.drawText(QRectF(x0, below, x1 - x0, line), Qt::AlignHCenter | Qt::AlignTop, p.column_labels[start]);
          }
          if (j < nc) {
            // The divider runs from the top of the cells down through the two label rows beneath
            // them.
            painter.drawLine(QPointF(x1, cells.top()), QPointF(x1, cells.bottom() + 2 * line));
          }
          start = j;
        }
      }
      painter.setFont(font);
    } else {
      // Every label_step-th column is labelled so labels do not overlap: cells 8 wide for a label
      // 20 wide give ceil(20 / 8) = 3.
      const int label_step =
          std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("00 ")) / cw)));
      for (Index j = 0; j < nc && j < p.column_labels.size(); j += label_step) {
        painter.drawText(QRectF(cells.left() + static_cast<double>(j) * cw, below, cw, line),
                         Qt::AlignHCenter | Qt::AlignTop, p.column_labels[j]);
      }
    }
    below += line + 2;
    const QString axis =
        by_site ? QStringLiteral("Next-capture occasion (bold) and site") : QStringLiteral("Next-capture occasion");
    painter.drawText(QRectF(cell_area.left(), below, cell_area.width(), line), Qt::AlignCenter,
                     metrics.elidedText(axis, Qt::ElideRight, cell_area.width()));
    // Turned a quarter turn, the title is centred on the height of the cells beside them.
    painter.save();
    painter.translate(cell_area.left() + 2, cells.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-cells.height() / 2, 0, cells.height(), line), Qt::AlignCenter,
                     QStringLiteral("Release occasion"));
    painter.restore();
  }
  // Grey cells: a next capture at or before the release, which no animal can have.
  QString key = QStringLiteral("Darker: more animals (darkest %1). Grey: none possible.").arg(format_number(highest));
  // counts_hidden is set by any panel whose counts did not fit.
  if (counts_hidden) {
    key += QStringLiteral(" Counts in the table.");
  }
  painter.setPen(QColor(70, 70, 70));
  painter.drawText(key_rect, Qt::AlignCenter, metrics.elidedText(key, Qt::ElideRight, area.width()));
  painter.restore();
}

// --- export ---

namespace {

// Draws a plot widget into a painter at a size: a heat map paints itself; a chart view is
// resized to the size first so that its chart is laid out for it.
void draw_plot(QWidget* plot, QPainter& painter, const QSize& size) {
  // A heat map paints itself straight into the given area; its size on screen is not touched.
  if (auto* heat = dynamic_cast<HeatMapWidget*>(plot)) {
    heat->paint_into(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return;
  }
  // The old size is restored afterwards, so a view shown on screen looks the same once the export
  // is done.
  const QSize old = plot->size();
  plot->resize(size);
  if (auto* view = dynamic_cast<QChartView*>(plot)) {
    // The view lays its chart out on resize events, which a hidden view does not get.
    view->chart()->resize(QSizeF(size));
    view->scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    // Source and target are the same rectangle, so the scene is drawn at one to one.
    view->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
  } else {
    // Any other widget renders itself at the size it was just given.
    plot->render(&painter);
  }
  plot->resize(old);
  if (auto* view = dynamic_cast<QChartView*>(plot)) {
    view->chart()->resize(QSizeF(old));
    view->scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(old)));
  }
}

}  // namespace

QImage render_plot(QWidget* plot, const QSize& size, qreal scale) {
  // Pixels are size times scale, while the device pixel ratio keeps painting in logical units: 640
  // by 480 at scale 2 gives a 1280 by 960 image.
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  draw_plot(plot, painter, size);
  painter.end();
  return image;
}

bool save_plot_png(QWidget* plot, const QString& path, const QSize& size) {
  // False when the image cannot be written as PNG at the path.
  return render_plot(plot, size).save(path, "PNG");
}

bool save_plot_svg(QWidget* plot, const QString& path, const QSize& size) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(size);
  // The view box equals the size, so one user unit of the SVG is one logical pixel.
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(QStringLiteral("TALLIX plot"));
  QPainter painter;
  if (!painter.begin(&svg)) {
    return false;
  }
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  draw_plot(plot, painter, size);
  painter.end();
  // Success is judged by the file itself: after end() finishes the output, it must exist and not
  // be empty.
  return QFile::exists(path) && QFile(path).size() > 0;
}

}  // namespace tallix::gui
