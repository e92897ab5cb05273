// SPDX-License-Identifier: GPL-3.0-or-later
// A command's result as a table a reader can take in: one row per component test (every
// test and group of the result in one table), full column names, numbers right-aligned
// with sensible decimals, P < 0.05 marked, cells that could not be computed shown as "—"
// with the reason in a tooltip and a numbered footnote. The sums, directional statistics,
// c-hat values and fits go under the table as HTML, and the same HTML goes into reports.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

#include "results/result.hpp"

namespace tallix::gui {

// The significance level at which P values are marked.
inline constexpr double k_marked_p = 0.05;

// Number-to-text of the tables: NaN as "—"; a whole number without decimals ("5", "-2");
// any other value with `decimals` decimals.
QString format_number(double value, int decimals = 3);

// P values: "—" for NaN, "0" and "1" for the bounds, 4 decimals down to 0.0001 and two
// significant digits in exponent form below ("3.2e-07").
QString format_p(double p);

// "asymptotic", "exact", "pooled", "pooled, exact", "not computable".
QString method_text(results::Method method);

// The columns a table can have; only those some row fills are shown.
enum class ComponentColumn { Test, Group, Occasion, Site, Statistic, Df, P, Method, Signed, Lor, G2, PG2, Note };

// Roles beyond Qt's: the unrounded number behind a cell (a double, NaN for none), and
// whether its P value is marked (bool).
inline constexpr int k_value_role = Qt::UserRole + 1;
inline constexpr int k_marked_role = Qt::UserRole + 2;

class ComponentTableModel : public QAbstractTableModel {
 public:
  explicit ComponentTableModel(const results::CommandResult& result, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The column shown at a position, and the position of a column (-1 when not shown).
  ComponentColumn column_at(int section) const { return m_columns.at(static_cast<size_t>(section)); }
  int position_of(ComponentColumn column) const;

  // The component and test behind a row.
  const results::Component& component(int row) const;
  const results::TestResult& test(int row) const;

  // The footnotes, numbered from 1 in the order their rows come: every distinct note of a
  // component (why it could not be computed, what was pooled).
  const QStringList& footnotes() const { return m_notes; }

 private:
  struct Row {
    size_t test;
    size_t component;
    int note;  // footnote number, 0 for none
  };
  QVariant cell_value(const Row& row, ComponentColumn column) const;

  const results::CommandResult& m_result;
  std::vector<Row> m_rows;
  std::vector<ComponentColumn> m_columns;
  QStringList m_notes;
};

// The header text of a column: "Occasion", "Site", "chi²", "df", "P", "Method",
// "Signed statistic", "LOR", "G²", "P (G²)", ...
QString column_title(ComponentColumn column);

// ", stopped after 128 of 1000 replicates" for a bootstrap that was stopped, else empty.
QString stopped_mark(const results::TestResult& test);

// Which groups a test's figures are over, "group 2", "all groups" (only when every group is
// in the sum) or "groups 1, 3", with the group's name when it has one: "group 2 (females)".
QString group_name(const results::TestResult& test);

// A group in a table cell: "2", "2 females" for a named group; a sum over groups as group_name says.
QString group_cell(const results::TestResult& test);

// "TEST3.SR, group 1": how a test of a result is named above its sums.
QString test_heading(const results::TestResult& test);

// A fit in plain words: "converged", or "did not converge: <what stopped it>; its figures
// are not a result".
QString fit_in_words(const results::Fit& fit);

// The footnotes of a table as HTML ("1. reason"), empty when none.
QString footnotes_html(const QStringList& notes);

// What goes under the table, as HTML: for each test of the result, its heading, its sums
// and statistics (value, df, P, the kind of P, the reading in plain words) with P < 0.05
// in bold, and its fits. Empty when no test has any.
QString statistics_html(const results::CommandResult& result);

// A table model rendered as an HTML table (headers, every cell's text, right-aligned
// numbers, marked cells in bold), for reports; with row_headers, each row starts with its
// vertical header.
QString table_html(const QAbstractItemModel& model, bool row_headers = false);

// The m-arrays of a result as one table: for each test (group) and matrix (site of
// release), one row per release occasion (1 .. K-1), one column per next-capture occasion
// (2 .. K; with several sites, one per next-capture occasion and site, headed "3\nsite 2");
// columns naming the group and the site of release come first when the result has several.
QAbstractItemModel* make_marray_model(const results::CommandResult& result, QObject* parent);

// The table a component's test was computed on (after pooling), one cell per count:
// "12 (9.40)", the observed count and in brackets its expected count, or the observed count
// alone when the test has no expected counts. The rows and columns of the 2 x 2 tables of
// TEST3.SR and TEST2.CT are named ("caught before", "seen again", ...), and the rows of
// TEST3.SM and TEST2.CL; any other is numbered from 1. The unrounded observed count is
// behind k_value_role, the expected one (NaN for none) behind k_expected_role. An empty
// model when the component carries no table.
inline constexpr int k_expected_role = Qt::UserRole + 3;
QAbstractItemModel* make_observed_model(const results::TestResult& test, const results::Component& component,
                                        QObject* parent);

// What the rows and the columns of a test's component tables are, in a sentence; empty for
// a test whose tables are not described.
QString observed_table_reading(const results::TestResult& test);

// What names a component above its table: "TEST3.SR, group 1, occasion 5, site 2 — pooled, exact".
QString component_heading(const results::TestResult& test, const results::Component& component);

}  // namespace tallix::gui
