// SPDX-License-Identifier: GPL-3.0-or-later
// Tables copied as data: the rows of a table model as tab-separated text (what a
// spreadsheet pastes into cells) or as CSV, with a header row. Numbers go with every
// digit the value has (the unrounded value behind a cell, not the rounded text shown);
// a value that is missing or not computable is an empty field.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <vector>

#include "results/result.hpp"

class QAbstractItemView;

namespace tallix::gui {

enum class CopyFormat { Tsv, Csv };

// The rows given (all when empty), in increasing order, with a header row. Lines end
// with a line feed (TSV) or CR LF (CSV, RFC 4180 quoting).
QString rows_text(const QAbstractItemModel& model, std::vector<int> rows, CopyFormat format);

// The rows of a view's selection (every row when nothing is selected).
QString selected_rows_text(const QAbstractItemView& view, CopyFormat format);

// The shortest decimal text that reads back as the same double ("0.1", "3.0000000000000004",
// "1e-300"); empty for NaN.
QString full_precision(double value);

// The test-level figures of a result (sums, directional statistics, c-hat, ...) as a
// table: test, group, figure, value, df, P, kind of P. Unrounded values behind
// k_value_role. The caller owns the model.
QAbstractItemModel* make_statistics_model(const results::CommandResult& result, QObject* parent);

}  // namespace tallix::gui
