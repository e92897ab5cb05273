// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/results_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "common/file_write.hpp"
#include "gui/flow_layout.hpp"
#include "gui/listing_view.hpp"
#include "gui/report.hpp"
#include "gui/result_export.hpp"
#include "gui/result_table.hpp"
#include "gui/table_copy.hpp"

namespace tallix::gui {

// Builds the 10-point fixed-pitch font used by the Details tab, so the result's detail lines keep
// their columns lined up; two families are offered to fixed_pitch_font.
QFont listing_font() { return fixed_pitch_font({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")}, 10); }

namespace {

// Converts a standard string to QString; fromStdString reads the bytes as UTF-8.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The groups a result covers, "1" or "1, 2"; empty for a listing alone.
QString groups_text(const SessionEntry& entry) {
  // A listing alone carries no result, so its Group cell stays blank.
  if (!entry.result) {
    return {};
  }
  // A sum over groups counts the groups it holds, never a vague "all"; a group with a name
  // shows it.
  std::map<int, QString> groups;
  for (const auto& test : entry.result->tests) {
    // emplace never overwrites, while insert_or_assign does. The text from a test whose own group
    // is g therefore wins over a bare number left by a sum. Example: a sum over groups 1 and 3
    // stores "1" and "3". A later test of group 3 with a name replaces "3" with its group_cell
    // text, and a still later sum cannot put the bare "3" back.
    for (int g : results::groups_of(test)) {
      if (g == 0) {
        groups.emplace(0, QStringLiteral("selected"));
      } else if (g == test.group) {
        groups.insert_or_assign(g, group_cell(test));
      } else {
        groups.emplace(g, QString::number(g));
      }
    }
  }
  QStringList out;
  for (const auto& [g, text] : groups) {
    out << text;
  }
  return out.join(QStringLiteral(", "));
}

// The time of day of an ISO 8601 time ("17:05:09"), the whole text when it has none.
QString time_of_day(const std::string& iso) {
  // Example: text "…T17:05:09.250+01:00" gives "17:05:09". mid takes at most eight characters
  // after the first 'T', so fractions and zone offsets drop off. A text shorter than that after
  // the 'T' is returned as far as it goes.
  const QString text = qs(iso);
  const qsizetype t = text.indexOf(QLatin1Char('T'));
  return t < 0 ? text : text.mid(t + 1, 8);
}

// A proposed file name: the title in lower case with blanks and dots as dashes.
QString file_stem(const std::string& title) {
  // Every character that is not a letter or digit becomes a dash, not only blanks and dots.
  // Example: "TEST3.SR group_1" gives "test3-sr-group-1". Only an empty title falls back to
  // "result"; a title of punctuation alone yields dashes.
  QString stem = qs(title).toLower();
  for (QChar& c : stem) {
    if (!c.isLetterOrNumber()) {
      c = QLatin1Char('-');
    }
  }
  return stem.isEmpty() ? QStringLiteral("result") : stem;
}

// Indexes of the results list's columns, in the order of the header labels set in build().
enum ListColumn { TitleColumn, FileColumn, GroupColumn, TimeColumn };

// What the m-array table holds, under it.
QString marray_note_html() {
  // Shown under the table only when the m-array table replaces the component table in show_entry.
  return QStringLiteral(
      "<p>Each row: the animals released at that occasion (in that site). Each column: those of them caught "
      "next at that occasion (in that site). The animals never seen again are not in the table.</p>");
}

}  // namespace

// A null session is replaced by a fresh empty one, so m_session is never null below. The file
// dialog and the print dialog are held as callables, and every save and print in this class goes
// through them. A cancelled dialog becomes nullopt for saving and false for printing.
ResultsWindow::ResultsWindow(QWidget* parent, std::function<void()> on_closed, std::shared_ptr<ResultSession> session)
    : QWidget(parent),
      m_session(session ? std::move(session) : std::make_shared<ResultSession>()),
      m_on_closed(std::move(on_closed)) {
  setObjectName(QStringLiteral("impecran"));
  m_choose_path = [this](const QString& title, const QString& filter, const QString& name) -> std::optional<QString> {
    // getSaveFileName returns an empty path when the user cancels; that is turned into "no path"
    // so callers skip writing.
    const QString path = QFileDialog::getSaveFileName(this, title, name, filter);
    if (path.isEmpty()) {
      return std::nullopt;
    }
    return path;
  };
  // Returns true only when the user accepts the dialog; print_report stops otherwise.
  m_setup_printer = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print the report"));
    return dialog.exec() == QDialog::Accepted;
  };
  // build() must run first because rebuild_list and select use the widgets it creates. The newest
  // entry, the last one, is then shown.
  build();
  rebuild_list();
  if (m_session->size() > 0) {
    select(m_session->size() - 1);
  }
}

// About 82 digit widths by 46 lines of the current font, but never smaller than what the layout
// itself asks for.
QSize ResultsWindow::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(QLatin1Char('0')) * 82, metrics.lineSpacing() * 46)
      .expandedTo(QWidget::sizeHint());
}

void ResultsWindow::build() {
  m_results_list = new QTreeWidget(this);
  m_results_list->setObjectName(QStringLiteral("results_list"));
  m_results_list->setHeaderLabels(
      {QStringLiteral("Result"), QStringLiteral("Data file"), QStringLiteral("Group"), QStringLiteral("Time")});
  m_results_list->setRootIsDecorated(false);
  m_results_list->setUniformRowHeights(true);
  m_results_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_results_list->header()->setStretchLastSection(false);
  m_results_list->header()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
  m_results_list->header()->setSectionResizeMode(FileColumn, QHeaderView::ResizeToContents);
  m_results_list->header()->setSectionResizeMode(GroupColumn, QHeaderView::ResizeToContents);
  m_results_list->header()->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
  // select() blocks this list's signals while it moves the current item, so this handler does not
  // re-enter it. The null check covers a list left without a current item.
  connect(m_results_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) {
      select(static_cast<size_t>(m_results_list->indexOfTopLevelItem(item)));
    }
  });

  // show_entry addresses the tabs by index through TableTab, PlotTab, DetailsTab and ListingTab.
  // Reordering these four additions changes which tab each of those constants hides or shows.
  m_tabs = new QTabWidget(this);
  m_tabs->addTab(build_table_tab(), QStringLiteral("&Table"));
  m_tabs->addTab(build_plot_tab(), QStringLiteral("&Plot"));
  m_details = new QPlainTextEdit(this);
  m_details->setObjectName(QStringLiteral("details"));
  m_details->setReadOnly(true);
  m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_details->setFont(listing_font());
  m_tabs->addTab(m_details, QStringLiteral("&Details"));
  m_tabs->addTab(build_listing_tab(), QStringLiteral("&Listing"));
  // The tab the user chose last (by mouse or keyboard) is kept from one result to the next.
  connect(m_tabs, &QTabWidget::tabBarClicked, this, [this](int index) {
    // tabBarClicked gives -1 for a click on the bar outside any tab; that must not become a
    // preference.
    if (index >= 0) {
      m_preferred_tab = index;
    }
  });
  // show_entry changes the current tab when it hides tabs or restores the preferred one.
  // m_showing_entry keeps those programmatic changes from overwriting the user's choice.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && !m_showing_entry) {
      m_preferred_tab = index;
    }
  });

  // The list of results sits above the tabs at a 1:4 share. Neither pane can be dragged shut. The
  // splitter is kept for save_splits and restore_splits.
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("results_split"));
  splitter->addWidget(m_results_list);
  splitter->addWidget(m_tabs);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 4);
  splitter->setChildrenCollapsible(false);
  m_outer_splitter = splitter;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(splitter, 1);
  layout->addWidget(build_buttons());

  // Ctrl+C of the browser's own window. In the workspace the window's EDIT > Copy does it
  // (two shortcuts of one key would cancel each other), so this one is on only while the
  // browser is a window of its own.
  m_copy_action = new QAction(QStringLiteral("Copy"), this);
  // Limited to this widget and its children, and off at first. changeEvent switches it on only
  // while the browser is a top-level window.
  m_copy_action->setShortcut(QKeySequence::Copy);
  m_copy_action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  m_copy_action->setEnabled(false);
  connect(m_copy_action, &QAction::triggered, this, [this] {
    // copy_from reports whether it copied anything. When it did not, for example focus is
    // elsewhere or there is no selection, the listing's selected text is copied instead.
    if (!copy_from(QApplication::focusWidget())) {
      copy_selection();
    }
  });
  addAction(m_copy_action);
  // Right-click menus with Copy and Copy as CSV on the two tables and the statistics pane.
  add_copy_menu(m_table);
  add_copy_menu(m_component_table);
  add_copy_menu(m_table_notes);
}

void ResultsWindow::add_copy_menu(QWidget* widget) {
  // With ActionsContextMenu the widget's own actions become its right-click menu, so the actions
  // added below are that menu.
  widget->setContextMenuPolicy(Qt::ActionsContextMenu);
  const QString key = QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
  const bool notes = widget == m_table_notes;
  // Text after the tab character is shown right-aligned in the menu as the shortcut hint; it does
  // not bind a key. The statistics entry shows no key.
  auto* copy = new QAction((notes ? QStringLiteral("Copy statistics") : QStringLiteral("Copy")) + QLatin1Char('\t') +
                               (notes ? QString() : key),
                           widget);
  copy->setObjectName(QStringLiteral("copy"));
  connect(copy, &QAction::triggered, this, [this, widget] { copy_from(widget); });
  auto* csv = new QAction(notes ? QStringLiteral("Copy statistics as CSV") : QStringLiteral("Copy as CSV"), widget);
  csv->setObjectName(QStringLiteral("copy_csv"));
  connect(csv, &QAction::triggered, this, [this, widget] { copy_as_csv(widget); });
  widget->addAction(copy);
  widget->addAction(csv);
  // Only the two table views get Select all; the statistics pane is a text browser, not an item
  // view.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    auto* all = new QAction(QStringLiteral("Select all") + QLatin1Char('\t') +
                                QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
                            widget);
    all->setObjectName(QStringLiteral("select_all"));
    connect(all, &QAction::triggered, view, &QAbstractItemView::selectAll);
    widget->addAction(all);
  }
}

namespace {

// The widget of `focus`'s ancestors (itself included) that is one of `candidates`.
QWidget* owner_among(QWidget* focus, std::initializer_list<QWidget*> candidates) {
  // Walks from the focus widget up through its parents and returns the first candidate met. It
  // returns null when focus is null or lies outside every candidate.
  for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
    for (QWidget* c : candidates) {
      if (w == c) {
        return c;
      }
    }
  }
  return nullptr;
}

void to_clipboard(const QString& text) { QApplication::clipboard()->setText(text); }

}  // namespace

// Copies what belongs to the pane holding `focus`. The two tables copy their selected rows as
// tab-separated text. Selected text in the statistics pane, Details or the listing is copied as it
// reads. An unselected statistics pane copies the figures as a table. False means nothing was
// copied, which lets the Copy action fall back to the listing.
bool ResultsWindow::copy_from(QWidget* focus) {
  QWidget* owner = owner_among(focus, {m_table, m_component_table, m_table_notes, m_details, m_list});
  if (owner == m_table || owner == m_component_table) {
    auto* view = static_cast<QTableView*>(owner);
    // A missing or empty model has nothing to copy, so the caller's fallback is left to run.
    if (view->model() == nullptr || view->model()->rowCount() == 0) {
      return false;
    }
    to_clipboard(selected_rows_text(*view, CopyFormat::Tsv));
    return true;
  }
  if (owner == m_table_notes) {
    // Selected words copy as they read; otherwise the figures as a table.
    if (m_table_notes->textCursor().hasSelection()) {
      m_table_notes->copy();
      return true;
    }
    const SessionEntry* entry = selected_entry();
    if (entry == nullptr || !entry->result) {
      return false;
    }
    // The statistics model is built only for this copy, with no parent, and unique_ptr frees it
    // when the function returns.
    std::unique_ptr<QAbstractItemModel> model(make_statistics_model(*entry->result, nullptr));
    if (model->rowCount() == 0) {
      return false;
    }
    to_clipboard(rows_text(*model, {}, CopyFormat::Tsv));
    return true;
  }
  if (owner == m_details) {
    if (!m_details->textCursor().hasSelection()) {
      return false;
    }
    m_details->copy();
    return true;
  }
  if (owner == m_list) {
    const QString text = selected_text();
    if (text.isEmpty()) {
      return false;
    }
    to_clipboard(text);
    return true;
  }
  return false;
}

// The CSV counterpart, reached from the context menus. Details and the listing are not candidates,
// so focus there returns false. For the statistics pane a text selection is ignored, and the
// figures are always what is copied.
bool ResultsWindow::copy_as_csv(QWidget* focus) {
  QWidget* owner = owner_among(focus, {m_table, m_component_table, m_table_notes});
  if (owner == m_table || owner == m_component_table) {
    auto* view = static_cast<QTableView*>(owner);
    if (view->model() == nullptr) {
      return false;
    }
    to_clipboard(selected_rows_text(*view, CopyFormat::Csv));
    return true;
  }
  if (owner == m_table_notes) {
    const SessionEntry* entry = selected_entry();
    if (entry == nullptr || !entry->result) {
      return false;
    }
    std::unique_ptr<QAbstractItemModel> model(make_statistics_model(*entry->result, nullptr));
    to_clipboard(rows_text(*model, {}, CopyFormat::Csv));
    return true;
  }
  return false;
}

QByteArray ResultsWindow::save_splits() const {
  QByteArray out;
  QDataStream stream(&out, QIODevice::WriteOnly);
  // Both splitter states go into one blob, outer first; restore_splits reads them back in the same
  // order.
  stream << m_outer_splitter->saveState() << m_table_splitter->saveState();
  return out;
}

// An empty blob leaves the layout as built. Both states are applied only if the stream read both
// without error, so a truncated or foreign blob changes neither splitter.
void ResultsWindow::restore_splits(const QByteArray& state) {
  if (state.isEmpty()) {
    return;
  }
  QDataStream stream(state);
  QByteArray outer;
  QByteArray table;
  stream >> outer >> table;
  if (stream.status() == QDataStream::Ok) {
    m_outer_splitter->restoreState(outer);
    m_table_splitter->restoreState(table);
  }
}

void ResultsWindow::set_session_saver(std::function<void()> save) {
  m_save_session = std::move(save);
  // The Save session button exists from build_buttons on but is shown only while a saver is set;
  // passing an empty function hides it again.
  m_session_button->setVisible(static_cast<bool>(m_save_session));
}

QWidget* ResultsWindow::build_table_tab() {
  auto* page = new QWidget(this);
  m_table_heading = new QLabel(page);
  m_table_heading->setWordWrap(true);
  m_table_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_table = new QTableView(page);
  m_table->setObjectName(QStringLiteral("result_table"));
  // Whole rows are selected because copying takes the selected rows.
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_table->setAlternatingRowColors(true);
  m_table->verticalHeader()->setVisible(false);
  // Rows have a fixed height of one text line plus 8 pixels; show_component uses the same default
  // height to size the component table.
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_table->setWordWrap(false);
  m_table_notes = new QTextBrowser(page);
  m_table_notes->setObjectName(QStringLiteral("result_notes"));
  // Without this, clicking a link in the statistics HTML would make the browser navigate away and
  // replace the notes.
  m_table_notes->setOpenLinks(false);

  // The selected component's own table, under the table of components.
  m_component_pane = new QWidget(page);
  m_component_pane->setObjectName(QStringLiteral("component_pane"));
  m_component_heading = new QLabel(m_component_pane);
  m_component_heading->setObjectName(QStringLiteral("component_heading"));
  m_component_heading->setWordWrap(true);
  m_component_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_component_table = new QTableView(m_component_pane);
  m_component_table->setObjectName(QStringLiteral("component_table"));
  // A contiguous block of cells can be selected, so part of a count table can be copied.
  m_component_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  m_component_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_component_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_component_table->verticalHeader()->setDefaultSectionSize(m_component_table->fontMetrics().height() + 8);
  m_component_table->setWordWrap(false);
  auto* pane_layout = new QVBoxLayout(m_component_pane);
  pane_layout->setContentsMargins(0, 0, 0, 0);
  pane_layout->addWidget(m_component_heading);
  pane_layout->addWidget(m_component_table, 1);

  // Components on top, the selected component's table in the middle and statistics below, at
  // shares of 3:2:2. None can be collapsed. The splitter is kept for save_splits.
  auto* splitter = new QSplitter(Qt::Vertical, page);
  splitter->setObjectName(QStringLiteral("table_split"));
  m_table_splitter = splitter;
  splitter->addWidget(m_table);
  splitter->addWidget(m_component_pane);
  splitter->addWidget(m_table_notes);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setStretchFactor(2, 2);
  splitter->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_table_heading);
  layout->addWidget(splitter, 1);
  return page;
}

QWidget* ResultsWindow::build_plot_tab() {
  auto* page = new QWidget(this);
  m_plot_chooser = new QComboBox(page);
  // Narrow enough for a narrow browser; the list shows the names whole.
  m_plot_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_plot_chooser->setMinimumContentsLength(16);
  m_plot_chooser->setObjectName(QStringLiteral("plot_chooser"));
  m_plot_stack = new QStackedWidget(page);
  // The chooser's index drives the stack's page; show_entry adds plots to both in the same order
  // so the two indexes match.
  connect(m_plot_chooser, &QComboBox::currentIndexChanged, m_plot_stack, &QStackedWidget::setCurrentIndex);
  auto* png = new QPushButton(QStringLiteral("Save plot as P&NG..."), page);
  auto* svg = new QPushButton(QStringLiteral("Save plot as S&VG..."), page);
  // Both buttons save the plot currently chosen, as PNG or SVG.
  connect(png, &QPushButton::clicked, this, [this] { save_plot(false); });
  connect(svg, &QPushButton::clicked, this, [this] { save_plot(true); });
  auto* row = new QHBoxLayout;
  auto* plot_label = new QLabel(QStringLiteral("Plot:"), page);
  plot_label->setBuddy(m_plot_chooser);
  row->addWidget(plot_label);
  row->addWidget(m_plot_chooser, 1);
  // The save buttons beside the chooser, or under it when the browser is narrow.
  auto* buttons = new QWidget(page);
  auto* flow = new FlowLayout(buttons);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(png);
  flow->addWidget(svg);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(row);
  layout->addWidget(buttons);
  layout->addWidget(m_plot_stack, 1);
  return page;
}

QWidget* ResultsWindow::build_listing_tab() {
  // A lazy view: long listings (the History of a large file) cost only the lines shown.
  m_list = new ListingView(this);
  m_list->setObjectName(QStringLiteral("commentag"));
  return m_list;
}

QWidget* ResultsWindow::build_buttons() {
  auto* bar = new QWidget(this);
  m_save_button = new QPushButton(QStringLiteral("&Save result..."), bar);
  m_save_button->setToolTip(QStringLiteral("Save the selected result as CSV, JSON or text"));
  m_session_button = new QPushButton(QStringLiteral("Save s&ession..."), bar);
  m_session_button->setToolTip(
      QStringLiteral("Save the data, the log-book, every command with its answers and every result, to reopen later"));
  // Hidden until set_session_saver supplies something to call.
  m_session_button->setVisible(false);
  m_print_button = new QPushButton(QStringLiteral("P&rint report..."), bar);
  m_print_button->setToolTip(QStringLiteral("Print the data summary, the log-book and every result"));
  m_pdf_button = new QPushButton(QStringLiteral("PDF rep&ort..."), bar);
  m_pdf_button->setToolTip(QStringLiteral("Save the data summary, the log-book and every result as a PDF report"));
  connect(m_save_button, &QPushButton::clicked, this, [this] { save_selected(); });
  connect(m_session_button, &QPushButton::clicked, this, [this] {
    if (m_save_session) {
      m_save_session();
    }
  });
  connect(m_print_button, &QPushButton::clicked, this, [this] { print_report(); });
  // The proposed file name comes from report_name; a cancelled dialog writes nothing.
  connect(m_pdf_button, &QPushButton::clicked, this, [this] {
    save_with(QStringLiteral("Save the report as PDF"), QStringLiteral("PDF files (*.pdf)"),
              report_name(), [this](const QString& path) { return save_report_pdf(path); });
  });
  // One row, or more when the browser is narrow.
  auto* layout = new FlowLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_save_button);
  layout->addWidget(m_session_button);
  layout->add_stretch();
  layout->addWidget(m_print_button);
  layout->addWidget(m_pdf_button);
  return bar;
}

// Example: data file "data/geese.v2.inp" gives the stem "geese.v2", which file_stem turns into
// "geese-v2-report.pdf" inside "data". A bare "geese.inp" has path "." and gives just
// "geese-report.pdf". Without a data file the name is "tallix-report.pdf".
QString ResultsWindow::report_name() const {
  // Named after the data ("geese-report.pdf"), in the data file's folder when it has one.
  const QFileInfo data(qs(m_session->data_file()));
  if (data.fileName().isEmpty()) {
    return QStringLiteral("tallix-report.pdf");
  }
  const QString name = file_stem(data.completeBaseName().toStdString()) + QStringLiteral("-report.pdf");
  return data.path() == QLatin1String(".") ? name : data.dir().filePath(name);
}

void ResultsWindow::fill_row(QTreeWidgetItem* item, const SessionEntry& entry) {
  item->setText(TitleColumn, qs(entry.title));
  // The cell shows only the file name; the full path is in the tooltip.
  item->setText(FileColumn, QFileInfo(qs(entry.data_file)).fileName());
  item->setToolTip(FileColumn, qs(entry.data_file));
  item->setText(GroupColumn, groups_text(entry));
  item->setText(TimeColumn, time_of_day(entry.time));
  item->setToolTip(TimeColumn, qs(readable_time(entry.time)));
  // A listing alone is shown in grey: it has no table or plot.
  item->setForeground(TitleColumn, m_results_list->palette().color(
                                       entry.result ? QPalette::Active : QPalette::Disabled, QPalette::Text));
}

// Signals are blocked so clearing and refilling do not call select for every row. The rows are
// rebuilt in session order, so row i is entry i. Nothing is selected here; reload does that.
void ResultsWindow::rebuild_list() {
  const QSignalBlocker block(m_results_list);
  m_results_list->clear();
  for (const SessionEntry& entry : m_session->entries()) {
    fill_row(new QTreeWidgetItem(m_results_list), entry);
  }
}

void ResultsWindow::reload() {
  rebuild_list();
  if (m_session->size() > 0) {
    select(m_session->size() - 1);
  }
}

// Recording the size first lets listing_added tell whether the session just appended one entry or
// also dropped one.
size_t ResultsWindow::show_listing(const std::string& title, const Lines& lines) {
  const size_t before = m_session->size();
  const size_t index = m_session->add_listing(title, lines);
  listing_added(before, index);
  return index;
}

void ResultsWindow::show_listing(const std::string& title, std::shared_ptr<const LineSource> source) {
  const size_t before = m_session->size();
  listing_added(before, m_session->add_listing(title, std::move(source)));
}

void ResultsWindow::listing_added(size_t before, size_t index) {
  // The list row can be appended only when the session grew by exactly one and the new entry is
  // last. Example: 5 entries before, 5 after, new index 4 means an older entry went and the
  // indexes shifted, so every row is rebuilt.
  if (m_session->size() == before + 1 && index + 1 == m_session->size()) {
    const QSignalBlocker block(m_results_list);
    fill_row(new QTreeWidgetItem(m_results_list), m_session->entries().back());
  } else {
    rebuild_list();  // an earlier History listing went
  }
  select(index);
}

void ResultsWindow::show_result(const results::CommandResult& result, std::optional<size_t> listing_entry) {
  const size_t before = m_session->size();
  // An unchanged size means the result went into the existing entry at `index`, so its row is
  // refilled in place. Otherwise a new entry was appended and gets a new row.
  const size_t index = m_session->add_result(result, listing_entry);
  {
    const QSignalBlocker block(m_results_list);
    if (m_session->size() == before) {
      fill_row(m_results_list->topLevelItem(static_cast<int>(index)), m_session->entries()[index]);
    } else {
      fill_row(new QTreeWidgetItem(m_results_list), m_session->entries().back());
    }
  }
  select(index);
}

void ResultsWindow::select(size_t index) {
  // An out-of-range index is ignored.
  if (index >= m_session->size()) {
    return;
  }
  {
    // Blocking signals keeps setCurrentItem from re-entering select through currentItemChanged;
    // the entry is then shown once, below.
    const QSignalBlocker block(m_results_list);
    QTreeWidgetItem* item = m_results_list->topLevelItem(static_cast<int>(index));
    m_results_list->setCurrentItem(item);
    m_results_list->scrollToItem(item);
  }
  show_entry(m_session->entries()[index]);
}

std::optional<size_t> ResultsWindow::selected() const {
  // indexOfTopLevelItem gives -1 when there is no current item, which becomes "none".
  const int row = m_results_list->indexOfTopLevelItem(m_results_list->currentItem());
  if (row < 0) {
    return std::nullopt;
  }
  return static_cast<size_t>(row);
}

const SessionEntry* ResultsWindow::selected_entry() const {
  const auto index = selected();
  return index ? &m_session->entries()[*index] : nullptr;
}

// Fills every tab from one entry in order: listing, table and notes, component pane, plots,
// details, then which tabs show. m_showing_entry stays set throughout so the tab changes made here
// do not count as the user's choice.
void ResultsWindow::show_entry(const SessionEntry& entry) {
  // The tabs shown and hidden here are no choice of the user's.
  m_showing_entry = true;
  setWindowTitle(qs(entry.title));
  // An entry backed by a line source is shown lazily from it; otherwise its stored lines are
  // handed over.
  if (entry.source) {
    m_list->set_source(entry.source);
  } else {
    fill_listing(entry.lines());
  }

  // Table.
  QAbstractItemModel* old_model = m_table_model;
  m_table_model = nullptr;
  QString notes;
  if (entry.result) {
    const results::CommandResult& result = *entry.result;
    m_table_heading->setText(QStringLiteral("<b>%1</b> &nbsp; %2 &nbsp; %3")
                                 .arg(qs(entry.title).toHtmlEscaped(), qs(entry.data_file).toHtmlEscaped(),
                                      qs(readable_time(entry.time)).toHtmlEscaped()));
    // The component table is preferred. When it has no rows it is discarded, and the m-array table
    // is shown if any test has one. Otherwise there is no table and the view is hidden.
    auto* components = new ComponentTableModel(result, this);
    if (components->rowCount() > 0) {
      m_table_model = components;
      notes = footnotes_html(components->footnotes());
    } else {
      delete components;
      bool has_marray = std::any_of(result.tests.begin(), result.tests.end(),
                                    [](const results::TestResult& t) { return !t.marray.empty(); });
      if (has_marray) {
        m_table_model = make_marray_model(result, this);
        notes = marray_note_html();
      }
    }
    // The statistics HTML comes after the footnotes or the m-array note, in the same pane.
    notes += statistics_html(result);
  }
  m_table->setModel(m_table_model);
  m_table->setVisible(m_table_model != nullptr);
  delete old_model;
  m_table_notes->setHtml(notes);

  // The component pane, when some component carries the table it was tested on.
  bool has_tables = false;
  // setModel gave the view a new selection model, so the row-change connection is made again on it
  // each time a component model is shown. The loop stops at the first component that carries an
  // observed table.
  if (auto* components = dynamic_cast<ComponentTableModel*>(m_table_model)) {
    for (int row = 0; row < components->rowCount() && !has_tables; ++row) {
      has_tables = components->component(row).observed.size() > 0;
    }
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { show_component(current); });
  }
  m_component_pane->setVisible(has_tables);
  // An invalid index resets the pane to its prompt, since no row of the new table is current yet.
  show_component({});

  // Plots.
  m_plot_chooser->blockSignals(true);
  m_plot_chooser->clear();
  for (const ResultPlot& plot : m_plots) {
    m_plot_stack->removeWidget(plot.widget);
    // Each old plot widget is taken off the stack and deleted on return to the event loop.
    plot.widget->deleteLater();
  }
  m_plots.clear();
  if (entry.result) {
    m_plots = make_plots(*entry.result, m_plot_stack);
    for (const ResultPlot& plot : m_plots) {
      m_plot_chooser->addItem(plot.name);
      m_plot_stack->addWidget(plot.widget);
    }
  }
  m_plot_chooser->blockSignals(false);
  // -1 leaves both chooser and stack empty when the result has no plots; otherwise the first plot
  // is shown.
  m_plot_chooser->setCurrentIndex(m_plots.empty() ? -1 : 0);
  m_plot_stack->setCurrentIndex(m_plots.empty() ? -1 : 0);

  // Details.
  QString details;
  if (entry.result) {
    QStringList lines;
    for (const auto& line : entry.result->details) {
      lines << qs(line);
    }
    details = lines.join(QLatin1Char('\n'));
  }
  m_details->setPlainText(details);

  // Tabs: a listing alone has nothing but its listing.
  const bool has_result = entry.result != nullptr;
  m_tabs->setTabVisible(TableTab, has_result);
  m_tabs->setTabVisible(PlotTab, has_result && !m_plots.empty());
  m_tabs->setTabVisible(DetailsTab, has_result);
  m_tabs->setTabVisible(ListingTab, true);
  // The user's last tab is kept when this entry shows it. Otherwise results open on Table and bare
  // listings on Listing. Example: the user was on Plot and the new result has no plots, so Table
  // is shown.
  m_tabs->setCurrentIndex(m_tabs->isTabVisible(m_preferred_tab) ? m_preferred_tab
                                                                 : (has_result ? TableTab : ListingTab));
  m_showing_entry = false;

  // Once any entry is shown there is something for Save result to write.
  m_save_button->setEnabled(true);
}

void ResultsWindow::fill_listing(const Lines& lines) { m_list->set_lines(lines); }

void ResultsWindow::show_component(const QModelIndex& current) {
  // The same keep-then-delete order as in show_entry: the old component model is freed only after
  // the view has the new one.
  QAbstractItemModel* old_model = m_component_model;
  m_component_model = nullptr;
  QString reading;
  auto* components = dynamic_cast<ComponentTableModel*>(m_table_model);
  // An index from some other model, or none at all, shows the prompt instead of a component.
  if (components == nullptr || !current.isValid() || current.model() != components) {
    m_component_heading->setText(
        QStringLiteral("Select a row of the table above to see the table its test was computed on."));
  } else {
    const results::Component& component = components->component(current.row());
    const QString heading = gui::component_heading(components->test(current.row()), component);
    // Heading and note are HTML-escaped because the label renders rich text.
    QString text = QStringLiteral("<b>%1</b>").arg(heading.toHtmlEscaped());
    if (!component.note.empty()) {
      text += QStringLiteral("<br/>") + qs(component.note).toHtmlEscaped();
    }
    if (component.observed.size() > 0) {
      const results::TestResult& test = components->test(current.row());
      m_component_model = make_observed_model(test, component, this);
      reading = observed_table_reading(test);
      if (!reading.isEmpty()) {
        text += QStringLiteral("<br/>") + reading.toHtmlEscaped();
      }
      text += component.expected.size() > 0
                  ? QStringLiteral("<br/>Each cell: the animals observed, and in brackets the number expected.")
                  : QStringLiteral("<br/>Each cell: the animals observed.");
    } else {
      text += QStringLiteral("<br/>This component carries no table.");
    }
    m_component_heading->setText(text);
  }
  // The heading's lines wrap; the splitter does not ask a label its height for a width.
  m_component_heading->setMinimumHeight(m_component_heading->heightForWidth(std::max(m_component_pane->width(), 300)));
  // An empty reading clears the tooltip left by the previous component.
  m_component_table->setToolTip(reading);
  m_component_table->setModel(m_component_model);
  m_component_table->setVisible(m_component_model != nullptr);
  if (m_component_model != nullptr) {
    // Tall enough for a table of up to 8 rows to show whole, and a scroll bar under it.
    const int rows = std::min(m_component_model->rowCount(), 8);
    m_component_table->setMinimumHeight(m_component_table->horizontalHeader()->sizeHint().height() +
                                        rows * m_component_table->verticalHeader()->defaultSectionSize() +
                                        m_component_table->horizontalScrollBar()->sizeHint().height() +
                                        2 * m_component_table->frameWidth());
  }
  delete old_model;
}

void ResultsWindow::dismiss() {
  // Setting the flag first makes closeEvent accept this close instead of handing the browser back.
  m_dismissed = true;
  close();
}

QString ResultsWindow::selected_text() const { return m_list->selected_text(); }

void ResultsWindow::copy_selection() const {
  const QString text = selected_text();
  // An empty selection leaves the clipboard as it was.
  if (!text.isEmpty()) {
    QApplication::clipboard()->setText(text);
  }
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
  // A dismissed browser, one embedded in another window, or one with nowhere to go back to closes
  // normally.
  if (m_dismissed || !isWindow() || !m_on_closed) {
    event->accept();
    return;
  }
  // The browser's own window was closed: it goes back where it came from, still whole.
  event->ignore();
  m_on_closed();
}

void ResultsWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // The Copy shortcut is on only while the browser is its own window, so it does not clash with
    // the workspace's Copy.
    m_copy_action->setEnabled(isWindow());
  }
  QWidget::changeEvent(event);
}

// --- saving and printing ---

void ResultsWindow::error(const QString& text) {
  // The box is non-modal and deletes itself once closed, so reporting an error does not block the
  // browser.
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("TALLIX ERROR"), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

namespace {

// Writes bytes through the atomic writer; the error text, empty on success.
QString write_bytes(const QString& path, const std::string& bytes) {
  // write_file_atomic yields an error text on failure. An empty QString stands for success, which
  // is what the callers test with isEmpty.
  if (auto failure = write_file_atomic(path.toStdString(), bytes)) {
    return qs(*failure);
  }
  return {};
}

}  // namespace

bool ResultsWindow::save_selected_text(const QString& path) {
  const SessionEntry* entry = selected_entry();
  if (entry == nullptr) {
    error(QStringLiteral("No result to save."));
    return false;
  }
  // A source-backed listing is read in full through all_lines, because a lazy source keeps only
  // what is shown.
  if (const QString failure = write_bytes(path, listing_text(entry->source ? all_lines(*entry->source) : entry->lines())); !failure.isEmpty()) {
    error(failure);
    return false;
  }
  return true;
}

bool ResultsWindow::save_selected_csv(const QString& path) {
  const SessionEntry* entry = selected_entry();
  if (entry == nullptr || !entry->result) {
    error(QStringLiteral("This listing has no table to save as CSV; save it as text."));
    return false;
  }
  if (const QString failure = write_bytes(path, result_csv(*entry->result)); !failure.isEmpty()) {
    error(failure);
    return false;
  }
  return true;
}

bool ResultsWindow::save_selected_json(const QString& path) {
  const SessionEntry* entry = selected_entry();
  if (entry == nullptr || !entry->result) {
    error(QStringLiteral("This listing has no result to save as JSON; save it as text."));
    return false;
  }
  // The JSON takes the whole session as well as the selected result.
  if (const QString failure = write_bytes(path, result_json(*m_session, *entry->result)); !failure.isEmpty()) {
    error(failure);
    return false;
  }
  return true;
}

bool ResultsWindow::save_session_json(const QString& path) {
  if (const QString failure = write_bytes(path, session_json(*m_session)); !failure.isEmpty()) {
    error(failure);
    return false;
  }
  return true;
}

bool ResultsWindow::save_report_pdf(const QString& path) {
  // write_report_pdf returns its error text, empty on success, like write_bytes.
  if (const QString failure = write_report_pdf(*m_session, path); !failure.isEmpty()) {
    error(failure);
    return false;
  }
  return true;
}

void ResultsWindow::save_with(const QString& title, const QString& filter, const QString& name,
                              const std::function<bool(const QString&)>& save) {
  // Each save function reports its own errors, so its boolean result is not needed here.
  if (const auto path = m_choose_path(title, filter, name)) {
    save(*path);
  }
}

void ResultsWindow::save_selected() {
  const SessionEntry* entry = selected_entry();
  if (entry == nullptr) {
    return;
  }
  const QString csv = QStringLiteral("CSV table (*.csv)");
  const QString json = QStringLiteral("JSON (*.json)");
  const QString text = QStringLiteral("Text listing (*.txt)");
  // A result offers CSV, JSON and text, with a .csv name proposed; a bare listing offers only
  // text.
  const QString filter = entry->result ? QStringList{csv, json, text}.join(QStringLiteral(";;")) : text;
  const QString suffix = entry->result ? QStringLiteral(".csv") : QStringLiteral(".txt");
  const auto path = m_choose_path(QStringLiteral("Save the result"), filter, file_stem(entry->title) + suffix);
  if (!path) {
    return;
  }
  // The kind of file follows the name's extension; text for any other.
  const QString extension = QFileInfo(*path).suffix().toLower();
  if (entry->result && extension == QLatin1String("csv")) {
    save_selected_csv(*path);
  } else if (entry->result && extension == QLatin1String("json")) {
    save_selected_json(*path);
  } else {
    save_selected_text(*path);
  }
}

void ResultsWindow::save_plot(bool svg) {
  const int index = m_plot_chooser->currentIndex();
  // The chooser is -1 when there are no plots; the size check keeps the index inside m_plots.
  if (index < 0 || static_cast<size_t>(index) >= m_plots.size()) {
    return;
  }
  const ResultPlot& plot = m_plots[static_cast<size_t>(index)];
  const SessionEntry* entry = selected_entry();
  // Example: entry title "TEST3.SR" prefixes the plot's own stem as "test3-sr-", and the extension
  // follows the format chosen.
  const QString stem = (entry != nullptr ? file_stem(entry->title) + QLatin1Char('-') : QString()) + plot.file_stem;
  const auto path = m_choose_path(svg ? QStringLiteral("Save the plot as SVG") : QStringLiteral("Save the plot as PNG"),
                                  svg ? QStringLiteral("SVG pictures (*.svg)") : QStringLiteral("PNG pictures (*.png)"),
                                  stem + (svg ? QStringLiteral(".svg") : QStringLiteral(".png")));
  if (!path) {
    return;
  }
  const bool ok = svg ? save_plot_svg(plot.widget, *path) : save_plot_png(plot.widget, *path);
  if (!ok) {
    error(QStringLiteral("Cannot write %1").arg(*path));
  }
}

void ResultsWindow::print_report() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("TALLIX report"));
  printer.setCreator(QStringLiteral("TALLIX"));
  if (!m_setup_printer(printer)) {
    return;
  }
  // Qualified so it calls the report printer, not this member function of the same name.
  gui::print_report(*m_session, printer);
  if (printer.printerState() == QPrinter::Error) {
    error(QStringLiteral("The report could not be printed on %1.")
              .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
  }
}

}  // namespace tallix::gui
