// SPDX-License-Identifier: GPL-3.0-or-later
// A row of widgets that wraps onto further rows when the space is too narrow for it (a
// row of buttons in a narrow window, or at a large scale), instead of making its window
// wider than the screen.
#pragma once

#include <QLayout>
#include <QList>

namespace tallix::gui {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr);
  ~FlowLayout() override;

  // A stretch: the widgets added after it go to the right end of the row they are on.
  void add_stretch();

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(m_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (or only measures, when apply is false); the height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> m_items;
  int m_stretch_at = -1;  // index of the first item after the stretch; -1 for none
};

}  // namespace tallix::gui
