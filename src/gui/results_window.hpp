// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: a browser of every result of the session. A list names each one
// (title, data file, groups, time); the one selected shows in tabs:
// - Table: the component tests with their sums, statistics and fits underneath; the
//   component selected in it shows the table its test was computed on (observed counts,
//   expected counts in brackets), its method and what was pooled;
// - Plot: the plots that fit it, each savable as PNG or SVG;
// - Details: the console lines of its command;
// - Listing: the classic listing, byte for byte, in a fixed-pitch font; lines can be
//   selected (several at once) and copied to the clipboard.
// Listings that carry no result (the History listing, the log-book) are entries with the
// Listing tab alone. The browser is the main area of the workspace, or a window of its
// own whose title is the title of the entry shown. The selected result saves as CSV, JSON
// or text; a report of the data summary, the log-book and every result (table and plots)
// prints or saves as PDF. Tables copy as data: Ctrl+C (or their context menu) puts the
// selected rows, or all of them, on the clipboard as tab-separated text with a header
// row and every digit of the numbers; "Copy as CSV" as CSV.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "gui/listing_view.hpp"
#include "gui/result_plots.hpp"
#include "gui/result_session.hpp"
#include "results/result.hpp"

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QAbstractItemModel;
class QModelIndex;

namespace tallix::gui {

class ResultsWindow : public QWidget {
 public:
  // The tabs, in their order.
  enum Tab { TableTab = 0, PlotTab = 1, DetailsTab = 2, ListingTab = 3 };

  // on_closed runs when the user closes the browser's own window (not after dismiss());
  // the window is then only hidden. The browser shows and adds to `session`; a fresh one
  // when null.
  ResultsWindow(QWidget* parent, std::function<void()> on_closed, std::shared_ptr<ResultSession> session = nullptr);

  // Adds a listing to the session and shows it: its lines in the Listing tab, none
  // selected, and its title as the window's title. Returns its entry in the session.
  size_t show_listing(const std::string& title, const Lines& lines);
  // The same for a listing whose lines are made as they are shown (the History listing).
  void show_listing(const std::string& title, std::shared_ptr<const LineSource> source);

  // Adds a command's result to the session and shows it; it takes the place of the
  // listing the same command showed (`listing_entry`, as show_listing returned it).
  void show_result(const results::CommandResult& result, std::optional<size_t> listing_entry);

  // Wide and high enough for the widest tables (every optional column of TEST2.CT and
  // TEST3.SR, the m-array of three sites) to show without scrolling sideways, with room for
  // the list of results, the selected component's table and the sums: about 115 digits by
  // 46 lines of the window's font.
  QSize sizeHint() const override;

  // Closes the window without reporting it (Exit closes it this way).
  void dismiss();

  // The session's entries were replaced (a session reopened): lists them all and shows
  // the last.
  void reload();

  // Shows entry `index` of the session.
  void select(size_t index);
  // The entry shown; nothing before the first.
  std::optional<size_t> selected() const;
  const SessionEntry* selected_entry() const;

  // The selected lines of the Listing tab in their order, joined by line feeds.
  QString selected_text() const;
  // Puts the selected lines on the clipboard.
  void copy_selection() const;

  // Copies what `focus` (a widget of the browser) holds: a table's selected rows (all
  // when none) as tab-separated text, the statistics as a table, the selected text of
  // the notes or details, the selected lines of the listing. False when it holds nothing
  // to copy.
  bool copy_from(QWidget* focus);
  // A table's selected rows (all when none), or the statistics, as CSV.
  bool copy_as_csv(QWidget* focus);

  // The split between the list and the tabs, and inside the Table tab, to keep between runs.
  QByteArray save_splits() const;
  void restore_splits(const QByteArray& state);

  // Where "Save session..." goes (the workspace saves the whole session); the button is
  // hidden while none is set.
  void set_session_saver(std::function<void()> save);

  // --- saving and printing (the buttons ask for the file, then call these) ---
  // The selected entry: its listing as text (lines ended by line feeds), or its result as
  // CSV or JSON. False, with a message box, when there is nothing to save or the file
  // cannot be written.
  bool save_selected_text(const QString& path);
  bool save_selected_csv(const QString& path);
  bool save_selected_json(const QString& path);
  // The whole session as JSON: the data, the log-book, and every result.
  bool save_session_json(const QString& path);
  // A report of the session as a PDF file.
  bool save_report_pdf(const QString& path);

  // Where a save button asks for the file: (dialog title, name filter, proposed name) to a
  // path, or nothing when cancelled. A Qt save dialog unless replaced (tests do).
  using SavePathChooser = std::function<std::optional<QString>(const QString&, const QString&, const QString&)>;
  void set_save_path_chooser(SavePathChooser chooser) { m_choose_path = std::move(chooser); }

  // How the Print button sets up its printer before the report is printed on it: a print
  // dialog unless replaced (tests do). False when the user cancelled.
  using PrinterSetup = std::function<bool(QPrinter&)>;
  void set_printer_setup(PrinterSetup setup) { m_setup_printer = std::move(setup); }

  // --- the widgets, for the tests and the screenshot tool ---
  ResultSession& session() { return *m_session; }
  QTreeWidget* results_list() const { return m_results_list; }
  QTabWidget* tabs() const { return m_tabs; }
  QTableView* table() const { return m_table; }
  QTextBrowser* table_notes() const { return m_table_notes; }
  // The pane of the selected component: its heading and its table (hidden when the result
  // has no component tables at all).
  QWidget* component_pane() const { return m_component_pane; }
  QLabel* component_heading() const { return m_component_heading; }
  QTableView* component_table() const { return m_component_table; }
  QPlainTextEdit* details() const { return m_details; }
  ListingView* list() const { return m_list; }
  QComboBox* plot_chooser() const { return m_plot_chooser; }
  const std::vector<ResultPlot>& plots() const { return m_plots; }
  QPushButton* print_button() const { return m_print_button; }
  QPushButton* pdf_button() const { return m_pdf_button; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build();
  QWidget* build_table_tab();
  QWidget* build_plot_tab();
  QWidget* build_listing_tab();
  QWidget* build_buttons();
  void fill_row(QTreeWidgetItem* item, const SessionEntry& entry);
  void rebuild_list();
  void show_entry(const SessionEntry& entry);
  void fill_listing(const Lines& lines);
  void show_component(const QModelIndex& current);
  void listing_added(size_t before, size_t index);
  void save_with(const QString& title, const QString& filter, const QString& name,
                 const std::function<bool(const QString&)>& save);
  void save_selected();
  QString report_name() const;
  void save_plot(bool svg);
  void print_report();
  void error(const QString& text);
  void add_copy_menu(QWidget* widget);

  std::shared_ptr<ResultSession> m_session;
  std::function<void()> m_on_closed;
  SavePathChooser m_choose_path;
  PrinterSetup m_setup_printer;
  bool m_dismissed = false;
  int m_preferred_tab = TableTab;
  bool m_showing_entry = false;

  QTreeWidget* m_results_list = nullptr;
  QTabWidget* m_tabs = nullptr;
  QSplitter* m_outer_splitter = nullptr;
  QSplitter* m_table_splitter = nullptr;
  QAction* m_copy_action = nullptr;
  std::function<void()> m_save_session;
  QLabel* m_table_heading = nullptr;
  QTableView* m_table = nullptr;
  QAbstractItemModel* m_table_model = nullptr;
  QTextBrowser* m_table_notes = nullptr;
  QWidget* m_component_pane = nullptr;
  QLabel* m_component_heading = nullptr;
  QTableView* m_component_table = nullptr;
  QAbstractItemModel* m_component_model = nullptr;
  QComboBox* m_plot_chooser = nullptr;
  QStackedWidget* m_plot_stack = nullptr;
  std::vector<ResultPlot> m_plots;
  QPlainTextEdit* m_details = nullptr;
  ListingView* m_list = nullptr;
  QPushButton* m_save_button = nullptr;
  QPushButton* m_session_button = nullptr;
  QPushButton* m_print_button = nullptr;
  QPushButton* m_pdf_button = nullptr;
};

// "Courier New" 10 when installed and fixed-pitch, else DejaVu Sans Mono 10, else another
// installed fixed-pitch family (fixed_pitch_font).
QFont listing_font();

}  // namespace tallix::gui
