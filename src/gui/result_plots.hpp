// SPDX-License-Identifier: GPL-3.0-or-later
// The plots of a command's result:
// - the signed statistic of each occasion, with the band -1.96 .. 1.96 outside which a
//   two-sided test at 0.05 rejects (tests whose components carry one: TEST3.SR, TEST2.CT);
// - the P value of each component by occasion, on a log scale with the 0.05 line, the
//   series (groups, sites) side by side around each occasion;
// - the m-array as a heat map, release occasion by next-capture occasion, one panel per
//   group and site;
// - the c-hat of each group;
// - the distribution of the bootstrap replicates with the observed value, one plot per group.
// Each plot is a widget (a chart view, or a painted heat map) that can be saved as PNG or
// SVG and drawn into a report.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

#include "results/result.hpp"

namespace tallix::gui {

struct ResultPlot {
  QString name;       // shown in the plot chooser: "P values by occasion", ...
  QString file_stem;  // proposed file name without extension: "p-values", ...
  QWidget* widget = nullptr;
};

// The plots that fit a result, in the order above; none for a result without numbers to
// plot. The widgets are children of parent.
std::vector<ResultPlot> make_plots(const results::CommandResult& result, QWidget* parent);

// The bins of a histogram: `counts[k]` values fall in [first_edge + k width, first_edge +
// (k + 1) width), the last bin closed. Between 5 and 50 bins (the square root of the
// number of values); NaN values are left out; no bin for no finite value.
struct Histogram {
  double first_edge = 0;
  double width = 1;
  std::vector<int> counts;
};
Histogram histogram(const std::vector<double>& values);

// P values below this are drawn at it: a log scale has no place for 0.
inline constexpr double k_smallest_plotted_p = 1e-12;

// In the P-value plot, series k of n is drawn (k - (n - 1) / 2) * step right of each
// occasion, step being this or 0.5 / n when smaller, so that equal P values stay visible.
inline constexpr double k_dodge_step = 0.12;

// The heat maps of the m-arrays of a result: one panel per test (group) and matrix (site of
// release), counts in each cell, darker for more animals; the cells of a next capture at or
// before the release occasion, which cannot hold animals, in grey. With several sites the
// columns of one next-capture occasion stand side by side, one per site, the occasion
// written under the block and the site under each column.
class HeatMapWidget : public QWidget {
 public:
  struct Panel {
    QString title;              // "group 1", "group 1, released in site 2"
    Mat values;                 // release occasion (rows) by next-capture occasion (columns)
    QStringList row_labels;     // the release occasion of each row: "1" .. "K-1"
    QStringList column_labels;  // the next-capture occasion of each column: "2" .. "K"
    QStringList column_sites;   // with several sites, the site of each column; else empty
  };
  HeatMapWidget(std::vector<Panel> panels, QWidget* parent);
  const std::vector<Panel>& panels() const { return m_panels; }
  QSize sizeHint() const override;

  // Draws the panels into a rectangle of any paint device (screen, image, SVG, printer).
  void paint_into(QPainter& painter, const QRectF& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Panel> m_panels;
};

// A plot drawn at a given size in logical pixels, on white.
QImage render_plot(QWidget* plot, const QSize& size, qreal scale = 2.0);

// Saves a plot as a PNG or an SVG file at a given size. False when the file cannot be
// written.
bool save_plot_png(QWidget* plot, const QString& path, const QSize& size = {960, 600});
bool save_plot_svg(QWidget* plot, const QString& path, const QSize& size = {960, 600});

}  // namespace tallix::gui
