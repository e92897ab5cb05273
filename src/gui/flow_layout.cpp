// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/flow_layout.hpp"

#include <QWidget>
#include <algorithm>

namespace tallix::gui {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// Each takeAt(0) also updates the stretch index; the loop stops when takeAt returns null for an
// empty list.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) {
    delete item;
  }
}

// The stretch index is the count when this is called, so the next item added is the first after
// the stretch.
void FlowLayout::add_stretch() { m_stretch_at = count(); }

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) {
    return nullptr;
  }
  // This keeps the stretch on the same item when an item before it is removed.
  if (m_stretch_at > index) {
    --m_stretch_at;
  }
  return m_items.takeAt(index);
}

// A zero-height rectangle with apply false only measures the items; nothing is moved.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item: the others go onto rows of their own.
  QSize size;
  for (const QLayoutItem* item : m_items) {
    size = size.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // Everything on one row.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    // Each item adds one gap, and the last one is taken off below: items of 50, 60 and 70 with
    // spacing 6 give 198 - 6 = 192.
    width += item->sizeHint().width() + spacing();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {std::max(0, width - spacing()) + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = std::max(0, spacing());
  // Rows of items, each as wide as its items and the gaps between them.
  struct Row {
    int first = 0;
    int last = 0;  // one past
    int width = 0;
    int height = 0;
  };
  std::vector<Row> rows;
  Row row;
  for (int i = 0; i < m_items.size(); ++i) {
    const QSize size = m_items.at(i)->sizeHint();
    // A new row starts only when the current row already holds an item, so an item wider than the
    // area gets a row of its own, never an empty one. For example, with a width of 200 and a gap
    // of 6, items of 120 and 90 need 216, so 90 wraps.
    const int needed = row.last > row.first ? row.width + gap + size.width() : size.width();
    if (row.last > row.first && needed > area.width()) {
      rows.push_back(row);
      row = Row{i, i, 0, 0};
    }
    row.width = row.last > row.first ? row.width + gap + size.width() : size.width();
    row.height = std::max(row.height, size.height());
    row.last = i + 1;
  }
  if (row.last > row.first) {
    rows.push_back(row);
  }
  int y = area.y();
  for (const Row& r : rows) {
    int x = area.x();
    for (int i = r.first; i < r.last; ++i) {
      QLayoutItem* item = m_items.at(i);
      // The items after the stretch go to the right end of the row.
      if (i == m_stretch_at && i > r.first) {
        // The remaining items plus their gaps end exactly at the right edge; max keeps x from
        // moving left when the row is wider than the area.
        x = std::max(x, area.x() + area.width() - (r.width - (x - area.x())));
      }
      const QSize size = item->sizeHint();
      if (apply) {
        // Each item is centred vertically within its row's height.
        item->setGeometry(QRect(QPoint(x, y + (r.height - size.height()) / 2), size));
      }
      x += size.width() + gap;
    }
    y += r.height + gap;
  }
  // This drops the gap after the last row and adds the bottom margin. For example, a top margin of
  // 4, rows of 20 and 30, a gap of 6 and a bottom margin of 4 give 64.
  return rows.empty() ? 0 : y - gap - rect.y() + contentsMargins().bottom();
}

}  // namespace tallix::gui
