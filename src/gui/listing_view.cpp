// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/listing_view.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

#include "gui/cpu_state.hpp"

namespace tallix::gui {

QFont fixed_pitch_font(const QStringList& preferred, int point_size) {
  auto found_fixed = [](const QFont& font, const QString& family) {
    const QFontInfo info(font);
    return info.fixedPitch() && (family.isEmpty() || info.family().compare(family, Qt::CaseInsensitive) == 0);
  };
  for (const QString& family : preferred) {
    QFont font(family, point_size);
    font.setStyleHint(QFont::TypeWriter);
    if (found_fixed(font, family)) {
      return font;
    }
  }
  QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  system.setPointSize(point_size);
  if (found_fixed(system, QString())) {
    return system;
  }
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) {
      continue;
    }
    QFont font(family, point_size);
    if (found_fixed(font, QString())) {
      return font;
    }
  }
  return system;  // no fixed-pitch family is installed at all
}

void ListingModel::set_lines(Lines lines) { set_source(std::make_shared<const HeldLines>(std::move(lines))); }

void ListingModel::set_source(std::shared_ptr<const LineSource> source) {
  beginResetModel();
  m_source = std::move(source);
  endResetModel();
}

int ListingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_source->size());
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_source->size()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return QString::fromStdString(m_source->line(static_cast<size_t>(index.row())));
  }
  return {};
}

ListingView::ListingView(QWidget* parent) : QTableView(parent), m_model(new ListingModel(this)) {
  setModel(m_model);
  setFont(fixed_pitch_font({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")}, 10));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Every row one line high: the rows are placed by arithmetic, never measured.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 2);
  horizontalHeader()->setStretchLastSection(true);
  // The palette's own base and text: legible in light and dark schemes.
  // Ctrl+C is the window's (EDIT > Copy, which copies what has the focus): a shortcut of
  // the view's own would clash with it. The context menu shows the key all the same.
  auto* copy = new QAction(
      tr("Copy") + QLatin1Char('\t') + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText), this);
  connect(copy, &QAction::triggered, this, [this] { copy_selection(); });
  addAction(copy);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

// As wide as the widest of the first and last thousand lines (listings keep their lines
// of one width, block by block), so that long lines scroll rather than being cut. Lines
// are measured in bytes, as the source makes them: the same as characters for the ASCII
// of listings, and never narrower.
void ListingView::fit_column() {
  constexpr int k_measured = 1000;
  clear_avx_upper_state();  // the lines are made on the GUI thread, after painting
  const int n = count();
  const LineSource& source = m_model->source();
  std::size_t chars = 0;
  auto widen = [&](int row) { chars = std::max(chars, source.line(static_cast<std::size_t>(row)).size()); };
  for (int row = 0; row < std::min(n, k_measured); ++row) {
    widen(row);
  }
  for (int row = std::max(k_measured, n - k_measured); row < n; ++row) {
    widen(row);
  }
  const QFontMetrics metrics(font());
  setColumnWidth(0, metrics.horizontalAdvance(QString(static_cast<qsizetype>(chars) + 2, QLatin1Char('0'))));
}

void ListingView::set_lines(Lines lines) { set_source(std::make_shared<const HeldLines>(std::move(lines))); }

void ListingView::set_source(std::shared_ptr<const LineSource> source) {
  m_model->set_source(std::move(source));
  fit_column();
  clearSelection();
  setCurrentIndex(QModelIndex());
  scrollToTop();
}

QString ListingView::line(int row) const { return m_model->data(m_model->index(row), Qt::DisplayRole).toString(); }

void ListingView::select_line(int row, bool selected) {
  selectionModel()->select(m_model->index(row),
                           selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QString ListingView::selected_text() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  QStringList lines;
  for (int row : rows) {
    lines.push_back(line(row));
  }
  return lines.join(QLatin1Char('\n'));
}

void ListingView::copy_selection() const {
  const QString text = selected_text();
  if (!text.isEmpty()) {
    QApplication::clipboard()->setText(text);
  }
}

}  // namespace tallix::gui
