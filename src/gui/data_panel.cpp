// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/data_panel.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/command_table.hpp"
#include "gui/main_window.hpp"

namespace tallix::gui {

namespace {

// The label before the group pop-up; with_mnemonic gives it a letter that is not already in
// `used`, and its buddy set below makes that letter move the focus to the pop-up.
constexpr const char* k_group_text = "Number of the selected group for Test => ";
constexpr const char* k_group_tip = "Select an integer between one and  the number of groups";
constexpr const char* k_output_text = "OUTPUT device";
constexpr const char* k_empty_hint = "Open a data file (Ctrl+O) or drop one here";
// The entry order sets the indexes: the constructor selects index 0, Screen, and leaves the pop-up
// disabled.
const QStringList k_output_devices{QStringLiteral("Screen"), QStringLiteral("Single step file"),
                                   QStringLiteral("New global file")};

// The length is passed explicitly because the data of a string_view need not end in a null
// character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A list of lines, tall enough for `lines` of them whatever the font and the scale, and
// for the scroll bar that a line wider than the panel brings.
void fit_lines(QListWidget* list, int lines) {
  // The minimum height is the lines, both frame edges, half a line of slack and a horizontal
  // scroll bar. For example, with a line spacing of 16, a frame of 1 and a scroll bar of 15, eight
  // lines give 128 + 2 + 8 + 15 = 153 pixels and three lines give 73.
  const int line = list->fontMetrics().lineSpacing();
  const int scroll_bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  list->setMinimumHeight(lines * line + 2 * list->frameWidth() + line / 2 + scroll_bar);
}

}  // namespace

// `used` is taken by value, so the letters added here stay local to the panel and the caller's
// string is not changed.
DataPanel::DataPanel(QWidget* parent, QString used) : QWidget(parent) {
  setObjectName(QStringLiteral("data_panel"));
  // The buttons keep the letters their commands' rows give; the labels take others.
  const app::Command buttons[] = {app::Command::Help, app::Command::Logbook};
  // The buttons' letters join `used` before any label gets a letter, so no label takes a letter
  // that a button already holds.
  for (app::Command command : buttons) {
    used += mnemonic_letters(app::find_command(command));
  }
  auto* layout = new QVBoxLayout(this);

  // Before any data: what to do first.
  m_empty_hint = new QLabel(QString::fromLatin1(k_empty_hint), this);
  m_empty_hint->setObjectName(QStringLiteral("empty_hint"));
  m_empty_hint->setAlignment(Qt::AlignCenter);
  m_empty_hint->setWordWrap(true);
  QFont hint_font = m_empty_hint->font();
  // The hint is 1.3 times the label's default size, so 10 pt becomes 13 pt.
  hint_font.setPointSizeF(hint_font.pointSizeF() * 1.3);
  m_empty_hint->setFont(hint_font);
  // With stretch 1, the hint fills the free height while the data widget is hidden.
  layout->addWidget(m_empty_hint, 1);

  // The group, the summary and the log-book, shown at the first summary.
  m_data = new QWidget(this);
  m_data->setVisible(false);
  auto* data_layout = new QVBoxLayout(m_data);
  // Zero margins keep the inner widgets aligned with the outer layout's edges.
  data_layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  data_layout->addLayout(row);
  m_group_text = new QLabel(with_mnemonic(QString::fromLatin1(k_group_text), used), m_data);
  m_group_text->setWordWrap(true);
  m_group_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(m_group_text, 1);
  m_group_popup = new QComboBox(m_data);
  m_group_popup->setObjectName(QStringLiteral("group_popup"));
  m_group_popup->setToolTip(QString::fromLatin1(k_group_tip));
  // With AdjustToContents, the pop-up's width follows the entries that set_summary puts in.
  m_group_popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_group_text->setBuddy(m_group_popup);
  row->addWidget(m_group_popup);

  m_summary_list = new QListWidget(m_data);
  m_summary_list->setObjectName(QStringLiteral("listag"));
  m_summary_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_summary_list->setToolTip(QStringLiteral("The data set held; select lines and press Ctrl+C to copy them"));
  fit_lines(m_summary_list, 8);  // its eight lines, whatever the font and the screen
  // The fixed vertical policy, with a maximum equal to the minimum, pins the summary at eight
  // lines, so any extra height goes to the log-book, which is added with stretch 1.
  m_summary_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_summary_list->setMaximumHeight(m_summary_list->minimumHeight());
  data_layout->addWidget(m_summary_list);

  m_logbook_text = new QLabel(m_data);
  m_logbook_list = new QListWidget(m_data);
  m_logbook_list->setObjectName(QStringLiteral("logbook_list"));
  m_logbook_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_logbook_list->setToolTip(QStringLiteral("The transformations done since the last Open, in order"));
  fit_lines(m_logbook_list, 3);
  // The label gets its letter here and becomes the list's buddy, so that letter moves the focus to
  // the log-book list.
  m_logbook_text->setText(with_mnemonic(QStringLiteral("Log-book since the last load"), used));
  m_logbook_text->setBuddy(m_logbook_list);
  data_layout->addWidget(m_logbook_text);
  data_layout->addWidget(m_logbook_list, 1);
  layout->addWidget(m_data, 1);

  // Along the bottom: the OUTPUT device, then the Help and Log-book buttons.
  auto* bottom = new QGridLayout;
  layout->addLayout(bottom);
  m_output_device_text = new QLabel(QString::fromLatin1(k_output_text), this);
  m_output_device = new QComboBox(this);
  m_output_device->setObjectName(QStringLiteral("output_device"));
  m_output_device->addItems(k_output_devices);
  m_output_device->setCurrentIndex(0);
  m_output_device->setEnabled(false);
  m_output_device->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_output_device->setToolTip(
      QStringLiteral("Where listings go besides the results window: nowhere else (Screen), a file asked for each "
                     "listing (Single step file), or one file for every listing (New global file)"));
  m_output_device_text->setBuddy(m_output_device);
  // The device label takes its mnemonic from its existing text, avoiding the letters already in
  // `used`.
  m_output_device_text->setText(with_mnemonic(m_output_device_text->text(), used));
  auto button = [this](app::Command command, const QString& tip) {
    const app::CommandInfo& row = app::find_command(command);
    // The buttons use the mnemonic from their command's row, and those letters were added to
    // `used` at the top of the constructor.
    auto* b = new QPushButton(with_mnemonic(qs(row.label), row.mnemonic), this);
    b->setToolTip(tip);
    return b;
  };
  m_help_button =
      button(app::Command::Help, QStringLiteral("Open the help: what each test checks and what to do next (F1)"));
  m_logbook_button = button(app::Command::Logbook, QStringLiteral("List the transformations done since the last Open"));
  // The device label and pop-up each span both columns, while Help and Log-book share the third
  // row.
  bottom->addWidget(m_output_device_text, 0, 0, 1, 2);
  bottom->addWidget(m_output_device, 1, 0, 1, 2);
  bottom->addWidget(m_help_button, 2, 0);
  bottom->addWidget(m_logbook_button, 2, 1);

  // Reading order: top to bottom, left to right.
  setTabOrder(m_group_popup, m_summary_list);
  setTabOrder(m_summary_list, m_logbook_list);
  setTabOrder(m_logbook_list, m_output_device);
  setTabOrder(m_output_device, m_help_button);
  setTabOrder(m_help_button, m_logbook_button);
}

QWidget* DataPanel::last_in_tab_order() const { return m_logbook_button; }

void DataPanel::show_data() {
  // Nothing in the panel hides the data again, so the hint shows only until the first summary.
  m_empty_hint->setVisible(false);
  m_data->setVisible(true);
}

void DataPanel::set_summary(const QStringList& lines, const QStringList& group_entries) {
  m_summary_list->clear();
  m_summary_list->addItems(lines);
  // Clearing the selection and the current row keeps any line from looking selected after a new
  // summary.
  m_summary_list->clearSelection();
  m_summary_list->setCurrentRow(-1);
  m_group_popup->clear();
  m_group_popup->addItems(group_entries);
  m_group_popup->setCurrentIndex(0);
}

void DataPanel::set_logbook(const Lines& lines) {
  QStringList items;
  for (const auto& line : lines) {
    items.push_back(QString::fromStdString(line));
  }
  // An empty log-book gets a single placeholder item with no flags, so it cannot be selected.
  if (items.isEmpty()) {
    // An empty list says so rather than looking broken.
    m_logbook_list->clear();
    // Passing the list as the parent adds the item to the list.
    auto* none = new QListWidgetItem(QStringLiteral("(no transformation yet)"), m_logbook_list);
    none->setFlags(Qt::NoItemFlags);
    return;
  }
  m_logbook_list->clear();
  m_logbook_list->addItems(items);
}

}  // namespace tallix::gui
