// SPDX-License-Identifier: GPL-3.0-or-later
// The data side of the workspace: what to do first before any data, then the group the
// tests run on, the data summary and the log-book; along the bottom the OUTPUT device
// pop-up and the Help and Log-book buttons. Every colour comes from the palette, so the
// panel reads in light and dark schemes alike. The widgets are in reading order, and so
// is the Tab order.
#pragma once

#include <QWidget>

#include "common/types.hpp"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tallix::gui {

class DataPanel : public QWidget {
 public:
  // used_mnemonics: the letters the menu bar has taken; the panel's labels take others.
  DataPanel(QWidget* parent, QString used_mnemonics);

  // The first data summary: the hint goes, the summary, group and log-book show.
  void show_data();
  // The six summary lines and the group entries ("1", ..., "all"); the first entry selected.
  void set_summary(const QStringList& lines, const QStringList& group_entries);
  // The log-book lines now held.
  void set_logbook(const Lines& lines);

  QLabel* empty_hint() const { return m_empty_hint; }
  QLabel* group_text() const { return m_group_text; }
  QComboBox* group_popup() const { return m_group_popup; }
  QListWidget* summary_list() const { return m_summary_list; }
  QListWidget* logbook_list() const { return m_logbook_list; }
  QLabel* output_device_text() const { return m_output_device_text; }
  QComboBox* output_device() const { return m_output_device; }
  QPushButton* help_button() const { return m_help_button; }
  QPushButton* logbook_button() const { return m_logbook_button; }
  // The last control of the panel in the Tab order.
  QWidget* last_in_tab_order() const;

 private:
  QLabel* m_empty_hint = nullptr;
  QWidget* m_data = nullptr;  // group, summary and log-book, hidden before the first summary
  QLabel* m_group_text = nullptr;
  QComboBox* m_group_popup = nullptr;
  QListWidget* m_summary_list = nullptr;
  QLabel* m_logbook_text = nullptr;
  QListWidget* m_logbook_list = nullptr;
  QLabel* m_output_device_text = nullptr;
  QComboBox* m_output_device = nullptr;
  QPushButton* m_help_button = nullptr;
  QPushButton* m_logbook_button = nullptr;
};

}  // namespace tallix::gui
