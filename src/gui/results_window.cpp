#include "gui/results_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QStringList>
#include <algorithm>

namespace tallix::gui {

QFont listing_font() {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  // Font matching would quietly substitute another family; check what was found and
  // take the platform's fixed-pitch font when Courier New is not installed.
  if (QFontInfo(font).family() != QLatin1String("Courier New") || !QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  return font;
}

ResultsWindow::ResultsWindow(QWidget* parent, std::function<void()> on_closed)
    : QWidget(parent, Qt::Window), m_list(new QListWidget(this)), m_on_closed(std::move(on_closed)) {
  setObjectName(QStringLiteral("impecran"));
  setAttribute(Qt::WA_DeleteOnClose);
  m_list->setObjectName(QStringLiteral("commentag"));
  m_list->setFont(listing_font());
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setUniformItemSizes(true);  // long History listings stay fast
  QPalette palette = m_list->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  m_list->setPalette(palette);

  auto* copy = new QAction(tr("Copy"), m_list);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { copy_selection(); });
  m_list->addAction(copy);
  m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ResultsWindow::show_listing(const std::string& title, const Lines& lines) {
  QStringList items;
  items.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& line : lines) {
    items.push_back(QString::fromStdString(line));
  }
  m_list->clear();
  m_list->addItems(items);
  m_list->clearSelection();
  m_list->setCurrentRow(-1);
  setWindowTitle(QString::fromStdString(title));
}

void ResultsWindow::dismiss() {
  m_dismissed = true;
  close();
}

QString ResultsWindow::selected_text() const {
  std::vector<int> rows;
  for (const QListWidgetItem* item : m_list->selectedItems()) {
    rows.push_back(m_list->row(item));
  }
  std::sort(rows.begin(), rows.end());
  QStringList lines;
  for (int row : rows) {
    lines.push_back(m_list->item(row)->text());
  }
  return lines.join(QLatin1Char('\n'));
}

void ResultsWindow::copy_selection() const {
  const QString text = selected_text();
  if (!text.isEmpty()) {
    QApplication::clipboard()->setText(text);
  }
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (!m_dismissed && m_on_closed) {
    m_on_closed();
  }
}

// The list box fills the window but a margin: 0.1 of the width on each side, 0.1 of the
// height below and 0.09 above.
void ResultsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const double w = width();
  const double h = height();
  m_list->setGeometry(static_cast<int>(0.1 * w), static_cast<int>(0.09 * h), static_cast<int>(0.8 * w),
                      static_cast<int>(0.81 * h));
}

}  // namespace tallix::gui
