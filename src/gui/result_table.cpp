// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/result_table.hpp"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "gui/palette_colours.hpp"

namespace tallix::gui {

namespace {

using results::Component;
using results::Method;
using results::TestResult;

// Shown for a missing (NaN) number, and for a non-finite expected count in the observed tables.
const QString k_dash = QStringLiteral("—");

// The 1e15 bound keeps the cast to long long in format_number in range. For example, 3.0 passes
// and prints "3", while 2.5 fails and keeps its decimals.
bool is_whole(double value) { return std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15; }

// NaN and infinities are never marked, so a missing P is never drawn as significant.
bool marked(double p) { return std::isfinite(p) && p < k_marked_p; }

QString html_escape(const QString& text) { return text.toHtmlEscaped(); }

QString plain(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// A whole number ignores `decimals`, so 12.0 shows "12" but 12.345 with two decimals shows
// "12.35". Infinities get their symbols and NaN the dash.
QString format_number(double value, int decimals) {
  if (std::isnan(value)) {
    return k_dash;
  }
  if (std::isinf(value)) {
    return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
  }
  if (is_whole(value)) {
    return QString::number(static_cast<long long>(value));
  }
  return QString::number(value, 'f', decimals);
}

// A P of 0.03 shows "0.0300". A P below 1e-4 switches to exponent form with one decimal, and zero
// or below goes through format_number, so 0 shows "0".
QString format_p(double p) {
  if (std::isnan(p)) {
    return k_dash;
  }
  // Every P in four decimals, 1 included, so that a column reads alike.
  if (p >= 1) {
    return QString::number(1.0, 'f', 4);
  }
  if (p <= 0) {
    return format_number(p);
  }
  if (p >= 1e-4) {
    return QString::number(p, 'f', 4);
  }
  return QString::number(p, 'e', 1);
}

// The return after the switch covers a value outside the enumerators.
QString method_text(Method method) {
  switch (method) {
    case Method::Asymptotic:
      return QStringLiteral("asymptotic");
    case Method::Exact:
      return QStringLiteral("exact");
    case Method::Pooled:
      return QStringLiteral("pooled");
    case Method::PooledExact:
      return QStringLiteral("pooled, exact");
    case Method::NotComputable:
      return QStringLiteral("not computable");
  }
  return QStringLiteral("not computable");
}

// Column headings; the Statistic column is titled chi² even for exact tests, whose value is the
// chi-square with the same P.
QString column_title(ComponentColumn column) {
  switch (column) {
    case ComponentColumn::Test:
      return QStringLiteral("Test");
    case ComponentColumn::Group:
      return QStringLiteral("Group");
    case ComponentColumn::Occasion:
      return QStringLiteral("Occasion");
    case ComponentColumn::Site:
      return QStringLiteral("Site");
    case ComponentColumn::Statistic:
      return QStringLiteral("chi²");
    case ComponentColumn::Df:
      return QStringLiteral("df");
    case ComponentColumn::P:
      return QStringLiteral("P");
    case ComponentColumn::Method:
      return QStringLiteral("Method");
    case ComponentColumn::Signed:
      return QStringLiteral("Signed statistic");
    case ComponentColumn::Lor:
      return QStringLiteral("LOR");
    case ComponentColumn::G2:
      return QStringLiteral("G²");
    case ComponentColumn::PG2:
      return QStringLiteral("P (G²)");
    case ComponentColumn::Note:
      return QStringLiteral("Note");
  }
  return {};
}

namespace {

// Columns without a tip return an empty string, which headerData turns into no tooltip at all.
QString column_tip(ComponentColumn column) {
  switch (column) {
    case ComponentColumn::Statistic:
      return QStringLiteral("Pearson chi-square of the component (for exact tests, the chi-square with the same P)");
    case ComponentColumn::P:
      return QStringLiteral("Upper-tail P value; below 0.05 it is shown in bold on red");
    case ComponentColumn::Method:
      return QStringLiteral("asymptotic: chi-square law; exact: exact test; pooled: sparse rows or columns merged");
    case ComponentColumn::Signed:
      return QStringLiteral("Signed N(0,1) statistic of the directional test");
    case ComponentColumn::Lor:
      return QStringLiteral("Log-odds ratio of the 2 x 2 table");
    case ComponentColumn::G2:
      return QStringLiteral("Likelihood-ratio statistic of the component");
    case ComponentColumn::Note:
      return QStringLiteral("Number of the footnote under the table");
    default:
      return {};
  }
}

// Decides alignment only: Test, Method and Note hold text and are left-aligned; every other column
// is right-aligned.
bool numeric(ComponentColumn column) {
  return column != ComponentColumn::Test && column != ComponentColumn::Method && column != ComponentColumn::Note;
}

}  // namespace

// Builds one row per component, tests in order then components in order. A test without components
// adds no row and does not count toward the test or group sets that decide the Test and Group
// columns. Identical note texts share one number, numbered from 1 by first appearance: notes "a",
// "b", "a" get 1, 2, 1. An optional column (Site, Signed, LOR, G², Note) appears only when at
// least one component fills it, and the column order is fixed.
ComponentTableModel::ComponentTableModel(const results::CommandResult& result, QObject* parent)
    : QAbstractTableModel(parent), m_result(result) {
  std::set<std::string> tests;
  std::set<int> groups;
  bool site = false, signed_statistic = false, lor = false, g2 = false;
  for (size_t t = 0; t < result.tests.size(); ++t) {
    const TestResult& test = result.tests[t];
    if (!test.components.empty()) {
      tests.insert(test.test);
      groups.insert(test.group);
    }
    for (size_t c = 0; c < test.components.size(); ++c) {
      const Component& component = test.components[c];
      site = site || component.site.has_value();
      signed_statistic = signed_statistic || component.signed_statistic.has_value();
      lor = lor || component.lor.has_value();
      g2 = g2 || component.g2.has_value();
      int note = 0;
      if (!component.note.empty()) {
        const QString text = plain(component.note);
        // indexOf gives -1 for a text not yet seen, so note becomes 0 and the text is appended as
        // the next number.
        note = static_cast<int>(m_notes.indexOf(text)) + 1;
        if (note == 0) {
          m_notes.push_back(text);
          note = static_cast<int>(m_notes.size());
        }
      }
      m_rows.push_back({t, c, note});
    }
  }
  // One test name, or one group, needs no column: it is the same on every row.
  if (tests.size() > 1) {
    m_columns.push_back(ComponentColumn::Test);
  }
  if (groups.size() > 1) {
    m_columns.push_back(ComponentColumn::Group);
  }
  m_columns.push_back(ComponentColumn::Occasion);
  if (site) {
    m_columns.push_back(ComponentColumn::Site);
  }
  // Occasion, chi², df, P and Method are always present, in this order.
  m_columns.insert(m_columns.end(), {ComponentColumn::Statistic, ComponentColumn::Df, ComponentColumn::P,
                                     ComponentColumn::Method});
  if (signed_statistic) {
    m_columns.push_back(ComponentColumn::Signed);
  }
  if (lor) {
    m_columns.push_back(ComponentColumn::Lor);
  }
  if (g2) {
    // G² and its P are added together on the presence of G² alone.
    m_columns.insert(m_columns.end(), {ComponentColumn::G2, ComponentColumn::PG2});
  }
  if (!m_notes.empty()) {
    m_columns.push_back(ComponentColumn::Note);
  }
}

// A flat table: any valid parent has no children.
int ComponentTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ComponentTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Linear search; -1 when the column is not shown for this result.
int ComponentTableModel::position_of(ComponentColumn column) const {
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i] == column) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// at() throws std::out_of_range for a row outside the table, and the row's indices then pick the
// component from the held result.
const Component& ComponentTableModel::component(int row) const {
  const Row& r = m_rows.at(static_cast<size_t>(row));
  return m_result.tests[r.test].components[r.component];
}

const TestResult& ComponentTableModel::test(int row) const {
  return m_result.tests[m_rows.at(static_cast<size_t>(row)).test];
}

// Every numeric column comes back as a double, a missing optional as NaN. Test, Method and Note
// have no number and give an invalid QVariant, which callers treat as NaN.
QVariant ComponentTableModel::cell_value(const Row& row, ComponentColumn column) const {
  const TestResult& test = m_result.tests[row.test];
  const Component& c = test.components[row.component];
  auto optional = [](const std::optional<double>& v) { return v ? *v : results::k_nan; };
  switch (column) {
    case ComponentColumn::Group:
      return static_cast<double>(test.group);
    case ComponentColumn::Occasion:
      return static_cast<double>(c.occasion);
    case ComponentColumn::Site:
      return c.site ? static_cast<double>(*c.site) : results::k_nan;
    case ComponentColumn::Statistic:
      return c.statistic;
    case ComponentColumn::Df:
      return c.df;
    case ComponentColumn::P:
      return c.p;
    case ComponentColumn::Signed:
      return optional(c.signed_statistic);
    case ComponentColumn::Lor:
      return optional(c.lor);
    case ComponentColumn::G2:
      return optional(c.g2);
    case ComponentColumn::PG2:
      return optional(c.p_g2);
    default:
      return {};
  }
}

QVariant ComponentTableModel::data(const QModelIndex& index, int role) const {
  // Out-of-range indices give an empty QVariant for every role.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  const Row& row = m_rows[static_cast<size_t>(index.row())];
  const TestResult& test = m_result.tests[row.test];
  const Component& c = test.components[row.component];
  const ComponentColumn column = m_columns[static_cast<size_t>(index.column())];
  const QVariant value = cell_value(row, column);
  // Text columns come out as NaN here, so they are never blank and never marked.
  const double number = value.isValid() ? value.toDouble() : results::k_nan;
  const bool is_p = column == ComponentColumn::P || column == ComponentColumn::PG2;
  // A missing site or directional statistic is simply not part of that test; a missing
  // chi-square, df or P is a test that could not be done, which the footnote explains.
  const bool explained =
      column == ComponentColumn::Statistic || column == ComponentColumn::Df || column == ComponentColumn::P;
  // Blank means a numeric column with no value. Only the Statistic, df and P columns are explained
  // ones, so they keep the dash.
  const bool blank = value.isValid() && std::isnan(number);

  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case ComponentColumn::Test:
          return plain(test.test);
        case ComponentColumn::Group:
          // Group 0 shows the label from group_name rather than a bare number.
          return test.group == 0 ? group_name(test) : group_cell(test);
        case ComponentColumn::Method:
          return method_text(c.method);
        case ComponentColumn::Note:
          return row.note > 0 ? QString::number(row.note) : QString();
        case ComponentColumn::P:
          // P always goes through format_p, so a missing P shows the dash; a missing P (G²) is
          // left empty because it is not part of that test.
          return format_p(number);
        case ComponentColumn::PG2:
          return blank ? QString() : format_p(number);
        case ComponentColumn::Df:
          // df keeps up to two decimals, as pooled or fractional df can have them.
          return format_number(number, 2);
        default:
          // For example, a missing LOR shows nothing, while a missing chi-square shows the dash
          // its footnote explains.
          if (blank && !explained) {
            return QString();
          }
          return format_number(number);
      }
    case k_value_role:
      // The raw number behind the cell, NaN for text columns, so that callers can read values
      // without parsing the shown text.
      return value.isValid() ? value : QVariant(results::k_nan);
    case k_marked_role:
      // Only the two P columns are ever marked; table_html reads this role to write the P in bold.
      return is_p && marked(number);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(numeric(column) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
      if (is_p && marked(number)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::BackgroundRole:
    // Background and text colour share one choice: a significant P first, which can only occur in
    // the P columns, then the Method column by pooled or exact. Any other cell keeps the view's
    // own colours.
    case Qt::ForegroundRole: {
      // Tints of the palette's base: P < 0.05 red, pooled amber, exact blue; the text on
      // them keeps its contrast in light and dark schemes.
      std::optional<Mark> mark;
      if (is_p && marked(number)) {
        mark = Mark::Significant;
      } else if (column == ComponentColumn::Method && (c.method == Method::Pooled || c.method == Method::PooledExact)) {
        mark = Mark::Pooled;
      } else if (column == ComponentColumn::Method && c.method == Method::Exact) {
        mark = Mark::Exact;
      }
      if (!mark) {
        return {};
      }
      // The palette is read on every call, so a switch between light and dark schemes shows on the
      // next repaint.
      const MarkColours colours = mark_colours(QGuiApplication::palette(), *mark);
      return QBrush(role == Qt::BackgroundRole ? colours.background : colours.text);
    }
    case Qt::ToolTipRole:
      // The footnote text is given for an explained blank cell, for the Note column and for a
      // Method cell whose component has a note; with no note text it reads "not computable".
      if ((blank && explained) || column == ComponentColumn::Note ||
          (column == ComponentColumn::Method && !c.note.empty())) {
        return c.note.empty() ? QStringLiteral("not computable") : plain(c.note);
      }
      if (is_p && marked(number)) {
        return QStringLiteral("P < 0.05");
      }
      return {};
    default:
      return {};
  }
}

// Vertical headers and out-of-range sections are left to the base class.
QVariant ComponentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const ComponentColumn column = m_columns[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) {
    return column_title(column);
  }
  if (role == Qt::ToolTipRole) {
    const QString tip = column_tip(column);
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  return {};
}

// Group 0, or a group without a name, shows the label alone; otherwise the name follows in
// parentheses.
QString group_name(const TestResult& test) {
  const QString label = plain(results::group_label(test));
  return test.group == 0 || test.group_name.empty()
             ? label
             : label + QStringLiteral(" (") + QString::fromStdString(test.group_name) + QStringLiteral(")");
}

// Appends ", " and the lower-cased label of the statistic named "stopped" when the test has one;
// otherwise empty.
QString stopped_mark(const TestResult& test) {
  const results::Statistic* stopped = results::find_statistic(test, "stopped");
  return stopped != nullptr ? QStringLiteral(", ") + plain(stopped->label).toLower() : QString();
}

// A named group reads as number then name, so group 2 named "males" gives "2 males"; group 0 falls
// back to group_name.
QString group_cell(const TestResult& test) {
  if (test.group == 0) {
    return group_name(test);
  }
  const QString number = QString::number(test.group);
  return test.group_name.empty() ? number : number + QStringLiteral(" ") + QString::fromStdString(test.group_name);
}

// The test name, the group's name and any stopped mark, joined by commas, as used above each
// test's statistics and each component table.
QString test_heading(const TestResult& test) {
  return plain(test.test) + QStringLiteral(", ") + group_name(test) + stopped_mark(test);
}

// Anything but convergence says plainly that the fit's figures are not a result, with the stop
// reason when there is one.
QString fit_in_words(const results::Fit& fit) {
  if (fit.converged) {
    return QStringLiteral("converged");
  }
  const QString reason = plain(fit.stop_reason);
  return QStringLiteral("did not converge") + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) +
         QStringLiteral("; its figures are not a result");
}

// Numbered from 1 in list order, which matches the numbers of the model's Note column when given
// its notes. An empty list gives an empty string, so no paragraph is written.
QString footnotes_html(const QStringList& notes) {
  if (notes.isEmpty()) {
    return {};
  }
  QString html = QStringLiteral("<p>");
  for (qsizetype i = 0; i < notes.size(); ++i) {
    html += QStringLiteral("%1. %2<br/>").arg(i + 1).arg(html_escape(notes[i]));
  }
  return html + QStringLiteral("</p>");
}

// One heading per test that has statistics or fits. Tests with neither are skipped, and each test
// decides its own optional columns.
QString statistics_html(const results::CommandResult& result) {
  QString html;
  for (const TestResult& test : result.tests) {
    if (test.statistics.empty() && test.fits.empty()) {
      continue;
    }
    html += QStringLiteral("<h4>%1</h4>").arg(html_escape(test_heading(test)));
    if (!test.statistics.empty()) {
      // The df, P, kind of P and reading only where some statistic has one.
      bool dfs = false, ps = false, kinds = false, readings = false;
      for (const results::Statistic& s : test.statistics) {
        dfs = dfs || !std::isnan(s.df);
        ps = ps || !std::isnan(s.p);
        kinds = kinds || !s.p_kind.empty();
        readings = readings || !s.reading.empty();
      }
      html += QStringLiteral(
          "<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\">"
          "<tr><th align=\"left\">Statistic</th><th align=\"right\">Value</th>");
      if (dfs) {
        html += QStringLiteral("<th align=\"right\">df</th>");
      }
      if (ps) {
        html += QStringLiteral("<th align=\"right\">P</th>");
      }
      if (kinds) {
        html += QStringLiteral("<th align=\"left\">Kind of P</th>");
      }
      if (readings) {
        html += QStringLiteral("<th align=\"left\">Reading</th>");
      }
      html += QStringLiteral("</tr>");
      for (const results::Statistic& s : test.statistics) {
        // A marked P is bold; a missing P leaves the cell empty rather than showing the dash.
        const QString p = format_p(s.p);
        const QString p_cell = marked(s.p) ? QStringLiteral("<b>%1</b>").arg(p) : p;
        // An empty df cell, not a dash, for a statistic that has no df.
        const QString df = std::isnan(s.df) ? QString() : format_number(s.df, 2);
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\" nowrap>%2</td>")
                    .arg(html_escape(plain(s.label.empty() ? s.name : s.label)), format_number(s.value, 4));
        if (dfs) {
          html += QStringLiteral("<td align=\"right\" nowrap>%1</td>").arg(df);
        }
        if (ps) {
          html += QStringLiteral("<td align=\"right\">%1</td>").arg(std::isnan(s.p) ? QString() : p_cell);
        }
        if (kinds) {
          html += QStringLiteral("<td>%1</td>").arg(html_escape(plain(s.p_kind)));
        }
        if (readings) {
          html += QStringLiteral("<td>%1</td>").arg(html_escape(plain(s.reading)));
        }
        html += QStringLiteral("</tr>");
      }
      html += QStringLiteral("</table>");
    }
    // The reading's code name in bold, then its text.
    if (test.reading) {
      html += QStringLiteral("<p><b>Reading: %1.</b> %2</p>")
                  .arg(html_escape(QString::fromLatin1(results::code_name(test.reading->code))),
                       html_escape(plain(test.reading->text)));
    }
    if (!test.fits.empty()) {
      html += QStringLiteral(
          "<p><table cellspacing=\"0\" cellpadding=\"3\" border=\"1\">"
          "<tr><th align=\"left\">Model</th><th align=\"right\">Deviance</th><th align=\"right\">Parameters</th>"
          "<th align=\"right\">Rank</th><th align=\"right\">Iterations</th><th align=\"left\">Fit</th></tr>");
      // Deviance with four decimals, rank with up to two, and the parameter and iteration counts
      // as integers.
      for (const results::Fit& f : test.fits) {
        // The fit in words: "converged", or what stopped it. The numbers never wrap.
        html += QStringLiteral(
                    "<tr><td>%1</td><td align=\"right\" nowrap>%2</td><td align=\"right\" nowrap>%3</td>"
                    "<td align=\"right\" nowrap>%4</td><td align=\"right\" nowrap>%5</td><td>%6</td></tr>")
                    .arg(html_escape(plain(f.model)), format_number(f.deviance, 4), QString::number(f.parameters),
                         format_number(f.rank, 2), QString::number(f.iterations), html_escape(fit_in_words(f)));
      }
      html += QStringLiteral("</table></p>");
    }
  }
  return html;
}

// Writes any model as an HTML table from its display text, with marked cells in bold and
// right-aligned cells kept right-aligned. With row headers, an empty corner cell comes first and
// each row starts with its vertical header.
QString table_html(const QAbstractItemModel& model, bool row_headers) {
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\"><tr>");
  if (row_headers) {
    html += QStringLiteral("<th></th>");
  }
  const int columns = model.columnCount();
  for (int c = 0; c < columns; ++c) {
    // Headers of two lines ("3\nsite 2") keep their break.
    const QString header = html_escape(model.headerData(c, Qt::Horizontal).toString());
    // Escaping comes before the newline becomes <br/>, so the break tag itself is not escaped.
    html += QStringLiteral("<th>%1</th>").arg(QString(header).replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
  }
  html += QStringLiteral("</tr>");
  for (int r = 0; r < model.rowCount(); ++r) {
    html += QStringLiteral("<tr>");
    if (row_headers) {
      html += QStringLiteral("<th align=\"left\">%1</th>").arg(html_escape(model.headerData(r, Qt::Vertical).toString()));
    }
    for (int c = 0; c < columns; ++c) {
      const QModelIndex index = model.index(r, c);
      const auto alignment = Qt::Alignment(model.data(index, Qt::TextAlignmentRole).toInt());
      QString text = html_escape(model.data(index, Qt::DisplayRole).toString());
      if (model.data(index, k_marked_role).toBool()) {
        text = QStringLiteral("<b>%1</b>").arg(text);
      }
      html += (alignment & Qt::AlignRight) ? QStringLiteral("<td align=\"right\">%1</td>").arg(text)
                                           : QStringLiteral("<td>%1</td>").arg(text);
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

// Writes every test's m-arrays into one table, one row per release occasion of each matrix. The
// Group and Release site columns appear only when there is more than one group or site. The
// columns span the widest matrix, so rows of narrower matrices end with empty cells.
QAbstractItemModel* make_marray_model(const results::CommandResult& result, QObject* parent) {
  auto* model = new QStandardItemModel(parent);
  std::set<int> groups;
  size_t sites = 0;
  Index width = 0;
  for (const TestResult& test : result.tests) {
    if (!test.marray.empty()) {
      groups.insert(test.group);
      sites = std::max(sites, test.marray.size());
      for (const Mat& m : test.marray) {
        width = std::max(width, m.cols());
      }
    }
  }
  QStringList headers;
  if (groups.size() > 1) {
    headers << QStringLiteral("Group");
  }
  if (sites > 1) {
    headers << QStringLiteral("Release site");
  }
  headers << QStringLiteral("Release occasion");
  // Column j of a matrix is the next capture at occasion j / s + 2 in site j % s + 1.
  const Index s = static_cast<Index>(std::max<size_t>(sites, 1));
  const auto first = static_cast<int>(headers.size());
  for (Index j = 0; j < width; ++j) {
    headers << (s > 1 ? QStringLiteral("%1\nsite %2").arg(j / s + 2).arg(j % s + 1) : QString::number(j + 2));
  }
  model->setHorizontalHeaderLabels(headers);
  for (Index j = 0; j < width; ++j) {
    QString tip = QStringLiteral("Animals next caught at occasion %1").arg(j / s + 2);
    if (s > 1) {
      tip += QStringLiteral(" in site %1").arg(j % s + 1);
    }
    // `first` skips the label columns ahead of the occasion columns.
    model->horizontalHeaderItem(first + static_cast<int>(j))->setToolTip(tip);
  }
  // Each cell keeps its number in k_value_role beside its text and cannot be edited.
  auto number_item = [](double value) {
    auto* item = new QStandardItem(format_number(value));
    item->setData(value, k_value_role);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
  };
  for (const TestResult& test : result.tests) {
    for (size_t site = 0; site < test.marray.size(); ++site) {
      const Mat& m = test.marray[site];
      for (Index i = 0; i < m.rows(); ++i) {
        QList<QStandardItem*> row;
        if (groups.size() > 1) {
          row << number_item(test.group);
        }
        if (sites > 1) {
          row << number_item(static_cast<double>(site + 1));
        }
        row << number_item(static_cast<double>(i + 1));
        for (Index j = 0; j < m.cols(); ++j) {
          row << number_item(m(i, j));
        }
        model->appendRow(row);
      }
    }
  }
  return model;
}

namespace {

// The names of the rows and columns of a test's tables, where they are fixed; empty lists
// where they are numbered.
struct TableAxes {
  QStringList rows;
  QStringList columns;
  QString reading;
};

// Kinds not listed return empty lists and an empty reading, so their tables are numbered and carry
// no explanation.
TableAxes table_axes(results::TestKind kind) {
  using results::TestKind;
  switch (kind) {
    case TestKind::Test3Sr:
      return {{QStringLiteral("caught before"), QStringLiteral("newly caught")},
              {QStringLiteral("seen again later"), QStringLiteral("never seen again")},
              QStringLiteral("Rows: the animals caught at the occasion that were caught before, and those newly "
                             "caught. Columns: seen again later, never seen again.")};
    case TestKind::Test3Sm:
      return {{QStringLiteral("caught before"), QStringLiteral("newly caught")},
              {},
              QStringLiteral("Rows: the animals caught at the occasion and seen again that were caught before, "
                             "and those newly caught. Columns: the occasions of their next capture, in order "
                             "(merged ones after pooling).")};
    case TestKind::Test2Ct:
      return {{QStringLiteral("missed at the occasion"), QStringLiteral("caught at it")},
              {QStringLiteral("next caught at the next occasion"), QStringLiteral("next caught later")},
              QStringLiteral("Rows: the animals seen before and again after the occasion, missed at it or caught "
                             "at it. Columns: next caught at the next occasion, or later.")};
    case TestKind::Test2Cl:
      return {{QStringLiteral("missed at the occasion"), QStringLiteral("caught at it")},
              {},
              QStringLiteral("Rows: the animals missed at the occasion and at the next one, or caught at the "
                             "occasion and missed at the next one. Columns: the occasions of their next capture "
                             "after that, in order.")};
    case TestKind::Test3G:
      return {{},
              {},
              QStringLiteral("Rows: the animals caught at the occasion, the newly marked first, then by the site "
                             "of their previous capture. Columns: the occasion and site of their next capture, "
                             "and never seen again.")};
    case TestKind::Wbwa:
      return {{},
              {},
              QStringLiteral("Rows: the animals caught at the occasion and seen again, by the site of their "
                             "previous capture. Columns: the site of their next capture.")};
    case TestKind::Test3GTransience:
      return {{QStringLiteral("newly marked"), QStringLiteral("marked before")},
              {QStringLiteral("seen again later"), QStringLiteral("never seen again")},
              QStringLiteral("Rows: the animals released at the occasion in the site, newly marked or marked "
                             "before (every previous site together). Columns: seen again later (any occasion, "
                             "any site), never seen again. z > 0: the newly marked are seen again less often "
                             "(transience).")};
    case TestKind::Test3GNext:
      return {{},
              {},
              QStringLiteral("Rows: the animals released at the occasion in the site and seen again, the newly "
                             "marked first, then by the site of their previous capture. Columns: the occasion "
                             "and site of their next capture (merged ones after pooling).")};
    case TestKind::TestMImmediate:
      return {{},
              {},
              QStringLiteral("Rows: the animals released before the occasion and missed at it (every site "
                             "together), then those released at it, by site. Columns: next caught at the next "
                             "occasion, by site, or later. Expected counts from the fitted mixture model. z < 0: "
                             "animals missed at the occasion come back at the next one less often "
                             "(trap-happiness); z > 0 trap-shyness.")};
    case TestKind::TestMLater:
      return {{},
              {},
              QStringLiteral("Rows: the animals missed at the next occasion that were released before the "
                             "occasion and missed at it, by site, then those released at it, by site. Columns: "
                             "the occasion and site of their next capture after the next occasion. Expected "
                             "counts from the fitted mixture model.")};
    case TestKind::TestM:
      return {{},
              {},
              QStringLiteral("Rows: the animals released before the occasion, by site, then those released at it, "
                             "by site. Columns: the occasion and site of their next capture. Expected counts "
                             "from the fitted mixture model.")};
    default:
      return {};
  }
}

}  // namespace

// Empty for a kind whose table has no fixed reading.
QString observed_table_reading(const TestResult& test) { return table_axes(test.kind).reading; }

// One cell per observed count, with the expected count in parentheses when the expected matrix has
// the same shape; an empty observed matrix gives an empty model.
QAbstractItemModel* make_observed_model(const TestResult& test, const Component& component, QObject* parent) {
  auto* model = new QStandardItemModel(parent);
  const Mat& observed = component.observed;
  const Mat& expected = component.expected;
  if (observed.size() == 0) {
    return model;
  }
  const bool with_expected = expected.rows() == observed.rows() && expected.cols() == observed.cols();
  const TableAxes axes = table_axes(test.kind);
  model->setRowCount(static_cast<int>(observed.rows()));
  model->setColumnCount(static_cast<int>(observed.cols()));
  // The component's own names (they follow pooling) first, then the test's fixed ones.
  auto header = [](const std::vector<std::string>& own, const QStringList& fixed, Index count, Index k) {
    if (static_cast<Index>(own.size()) == count) {
      return QString::fromStdString(own[static_cast<size_t>(k)]);
    }
    return fixed.size() == count ? fixed[static_cast<int>(k)] : QString::number(k + 1);
  };
  for (Index i = 0; i < observed.rows(); ++i) {
    model->setHeaderData(static_cast<int>(i), Qt::Vertical, header(component.row_labels, axes.rows, observed.rows(), i));
  }
  for (Index j = 0; j < observed.cols(); ++j) {
    // A merged column lists what it holds one name a line: on one line its header would
    // widen the column until its counts leave the view.
    const QString name = header(component.column_labels, axes.columns, observed.cols(), j);
    QString shown = name;
    // For example, "4 + 5" shows as "4 +" over "5" in the header, while the tooltip keeps the
    // one-line name.
    shown.replace(QStringLiteral(" + "), QStringLiteral(" +\n"));
    model->setHeaderData(static_cast<int>(j), Qt::Horizontal, shown);
    model->setHeaderData(static_cast<int>(j), Qt::Horizontal, name, Qt::ToolTipRole);
  }
  for (Index i = 0; i < observed.rows(); ++i) {
    for (Index j = 0; j < observed.cols(); ++j) {
      const double o = observed(i, j);
      const double e = with_expected ? expected(i, j) : results::k_nan;
      QString text = format_number(o);
      if (with_expected) {
        // Observed 3 and expected 2.456 read "3 (2.46)"; a non-finite expected count shows the
        // dash.
        text += QStringLiteral(" (%1)").arg(std::isfinite(e) ? QString::number(e, 'f', 2) : k_dash);
      }
      auto* item = new QStandardItem(text);
      item->setData(o, k_value_role);
      // Without a matching expected matrix this role holds NaN.
      item->setData(e, k_expected_role);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      item->setEditable(false);
      if (with_expected) {
        item->setToolTip(QStringLiteral("observed %1, expected %2").arg(format_number(o), format_number(e, 4)));
      }
      model->setItem(static_cast<int>(i), static_cast<int>(j), item);
    }
  }
  return model;
}

// For example, a heading of the test, then ", occasion 3, site 2 — exact"; the site part is left
// out when the component has none.
QString component_heading(const TestResult& test, const Component& component) {
  QString text = test_heading(test) + QStringLiteral(", occasion %1").arg(component.occasion);
  if (component.site) {
    text += QStringLiteral(", site %1").arg(*component.site);
  }
  return text + QStringLiteral(" — ") + method_text(component.method);
}

}  // namespace tallix::gui
