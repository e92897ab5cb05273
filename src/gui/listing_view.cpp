#include "gui/listing_view.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>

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

void ListingModel::set_lines(Lines lines) {
  beginResetModel();
  m_lines = std::make_shared<const Lines>(std::move(lines));
  endResetModel();
}

int ListingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_lines->size());
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_lines->size()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return QString::fromStdString((*m_lines)[static_cast<size_t>(index.row())]);
  }
  return {};
}

ListingView::ListingView(QWidget* parent) : QListView(parent), m_model(new ListingModel(this)) {
  setModel(m_model);
  setFont(fixed_pitch_font({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")}, 10));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);  // row heights are not measured line by line
  setLayoutMode(QListView::SinglePass);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  setPalette(palette);

  auto* copy = new QAction(tr("Copy"), this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { copy_selection(); });
  addAction(copy);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ListingView::set_lines(Lines lines) {
  m_model->set_lines(std::move(lines));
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
