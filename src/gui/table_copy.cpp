// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/table_copy.hpp"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "gui/result_table.hpp"

namespace tallix::gui {

namespace {

// Makes one cell safe for its format. For TSV, tabs and line feeds become blanks. For CSV, a cell
// is quoted only when it holds a comma, quote, CR or LF, and inner quotes are doubled: a"b,c
// becomes "a""b,c".
QString field(const QString& text, CopyFormat format) {
  if (format == CopyFormat::Tsv) {
    // A tab or a line break inside a cell would split it: a blank takes its place.
    QString out = text;
    out.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
  }
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r'))) {
    return text;
  }
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A cell as data: its unrounded number when it has one, else its text ("—" is no value).
QString cell_text(const QAbstractItemModel& model, int row, int column) {
  const QModelIndex index = model.index(row, column);
  const QVariant value = model.data(index, k_value_role);
  // The unrounded number stored under k_value_role wins over the shown text. A NaN there falls
  // through to the display text instead.
  if (value.isValid() && value.canConvert<double>()) {
    const double number = value.toDouble();
    if (!std::isnan(number)) {
      return full_precision(number);
    }
  }
  QString text = model.data(index, Qt::DisplayRole).toString();
  if (text == QStringLiteral("—")) {
    return {};
  }
  return text;
}

}  // namespace

// With no precision given, std::to_chars writes the shortest form that reads back to the same
// double, so 0.1 gives "0.1" and not a rounded or padded form. 64 chars is more than that form
// ever needs. NaN gives an empty field and infinities give "Inf" or "-Inf".
QString full_precision(double value) {
  if (std::isnan(value)) {
    return {};
  }
  if (std::isinf(value)) {
    return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// An empty `rows` means every row of the model. Rows are sorted and duplicates dropped, so {3,1,3}
// copies rows 1 and 3 once each, in model order. A header row always comes first. TSV lines end in
// LF and CSV lines in CRLF.
QString rows_text(const QAbstractItemModel& model, std::vector<int> rows, CopyFormat format) {
  const QString separator = format == CopyFormat::Tsv ? QStringLiteral("\t") : QStringLiteral(",");
  const QString end = format == CopyFormat::Tsv ? QStringLiteral("\n") : QStringLiteral("\r\n");
  if (rows.empty()) {
    for (int r = 0; r < model.rowCount(); ++r) {
      rows.push_back(r);
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const int columns = model.columnCount();
  QStringList header;
  for (int c = 0; c < columns; ++c) {
    // Line breaks in a header become blanks before escaping, so a two-line header stays one field.
    header << field(
        model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' ')),
        format);
  }
  QString out = header.join(separator) + end;
  for (int r : rows) {
    QStringList cells;
    for (int c = 0; c < columns; ++c) {
      cells << field(cell_text(model, r, c), format);
    }
    out += cells.join(separator) + end;
  }
  return out;
}

QString selected_rows_text(const QAbstractItemView& view, CopyFormat format) {
  const QAbstractItemModel* model = view.model();
  if (model == nullptr) {
    return {};
  }
  std::vector<int> rows;
  // selectedIndexes gives one index per selected cell, so a whole row selected over seven columns
  // adds its row seven times; rows_text collapses these. With no selection the list stays empty
  // and every row is copied.
  if (const QItemSelectionModel* selection = view.selectionModel()) {
    for (const QModelIndex& index : selection->selectedIndexes()) {
      rows.push_back(index.row());
    }
  }
  return rows_text(*model, rows, format);
}

QAbstractItemModel* make_statistics_model(const results::CommandResult& result, QObject* parent) {
  auto* model = new QStandardItemModel(parent);
  model->setHorizontalHeaderLabels({QStringLiteral("Test"), QStringLiteral("Group"), QStringLiteral("Figure"),
                                    QStringLiteral("Value"), QStringLiteral("df"), QStringLiteral("P"),
                                    QStringLiteral("P kind")});
  // Shows the rounded form (empty for NaN) but keeps the raw value under k_value_role, which
  // cell_text copies at full precision.
  auto number = [](double value) {
    auto* item = new QStandardItem(std::isnan(value) ? QString() : format_number(value));
    item->setData(value, k_value_role);
    return item;
  };
  // One row per statistic, test after test in result order. Group 0 is shown as "all", and the
  // label falls back to the name when empty.
  for (const results::TestResult& test : result.tests) {
    for (const results::Statistic& s : test.statistics) {
      model->appendRow({new QStandardItem(QString::fromStdString(test.test)),
                        new QStandardItem(test.group == 0 ? QStringLiteral("all") : QString::number(test.group)),
                        new QStandardItem(QString::fromStdString(s.label.empty() ? s.name : s.label)), number(s.value),
                        number(s.df), number(s.p), new QStandardItem(QString::fromStdString(s.p_kind))});
    }
  }
  return model;
}

}  // namespace tallix::gui
