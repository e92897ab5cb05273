// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/report.hpp"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <set>
#include <string>

#include "gui/result_plots.hpp"
#include "gui/result_table.hpp"

namespace tallix::gui {

namespace {

QString esc(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

QString lines_html(const Lines& lines) {
  if (lines.empty()) {
    return QStringLiteral("<p><i>(empty)</i></p>");
  }
  QString html = QStringLiteral("<pre>");
  for (const auto& line : lines) {
    html += esc(line) + QLatin1Char('\n');
  }
  return html + QStringLiteral("</pre>");
}

// The size plots are drawn at, in the document's pixels, and the width they take on the page.
const QSize k_plot_size(760, 440);
constexpr int k_plot_width = 600;

// The appendix: each result's component tables as tested (observed, expected in brackets),
// each named by its component, method and what pooling merged. Empty when no result
// carries such tables.
QString component_tables_html(const ResultSession& session) {
  QString html;
  for (const SessionEntry& entry : session.entries()) {
    if (!entry.result) {
      continue;
    }
    QString tables;
    std::set<std::string> described;
    for (const results::TestResult& test : entry.result->tests) {
      for (const results::Component& component : test.components) {
        if (component.observed.size() == 0) {
          continue;
        }
        // What the rows and columns are, once for each test.
        if (described.insert(test.test).second) {
          if (const QString reading = observed_table_reading(test); !reading.isEmpty()) {
            tables += QStringLiteral("<p><i>%1</i></p>").arg(reading.toHtmlEscaped());
          }
        }
        std::unique_ptr<QAbstractItemModel> model(make_observed_model(test, component, nullptr));
        tables += QStringLiteral("<p><b>%1</b>").arg(component_heading(test, component).toHtmlEscaped());
        if (!component.note.empty()) {
          tables += QStringLiteral("<br/>") + esc(component.note);
        }
        tables += QStringLiteral("</p>") + table_html(*model, true);
      }
    }
    if (!tables.isEmpty()) {
      html += QStringLiteral("<h3>%1</h3>").arg(esc(entry.title)) + tables;
    }
  }
  if (html.isEmpty()) {
    return {};
  }
  return QStringLiteral(
             "<h2 style=\"page-break-before: always\">Appendix: the tables of the components</h2>"
             "<p>Each table as its test computed it, after pooling: in each cell the animals observed and, in "
             "brackets, the number expected.</p>") +
         html;
}

}  // namespace

std::unique_ptr<QTextDocument> build_report(const ResultSession& session) {
  auto document = std::make_unique<QTextDocument>();
  QString html = QStringLiteral("<html><body><h1>TALLIX report</h1>");
  html += QStringLiteral("<p>Written %1</p>").arg(esc(readable_time(local_time_now())));
  html += QStringLiteral("<h2>Data summary</h2>") + lines_html(session.summary());
  html += QStringLiteral("<h2>Log-book</h2>") + lines_html(session.logbook());

  // Plots are widgets; they are built under a hidden holder and drawn into images.
  QWidget holder;
  int image = 0;
  for (const SessionEntry& entry : session.entries()) {
    if (!entry.result) {
      continue;
    }
    const results::CommandResult& result = *entry.result;
    // Each result on a page of its own, its table and plots together as far as they fit.
    html += QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>").arg(esc(entry.title));
    html += QStringLiteral("<p>Data file: %1<br/>Time: %2</p>")
                .arg(esc(entry.data_file), esc(readable_time(entry.time)));
    ComponentTableModel table(result);
    if (table.rowCount() > 0) {
      html += table_html(table) + footnotes_html(table.footnotes());
    }
    bool has_marray = false;
    for (const auto& test : result.tests) {
      has_marray = has_marray || !test.marray.empty();
    }
    if (has_marray) {
      std::unique_ptr<QAbstractItemModel> marray(make_marray_model(result, nullptr));
      html += table_html(*marray);
    }
    html += statistics_html(result);
    for (const ResultPlot& plot : make_plots(result, &holder)) {
      const QString name = QStringLiteral("plot%1.png").arg(++image);
      document->addResource(QTextDocument::ImageResource, QUrl(name), render_plot(plot.widget, k_plot_size));
      html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"/></p>")
                  .arg(name)
                  .arg(k_plot_width)
                  .arg(k_plot_width * k_plot_size.height() / k_plot_size.width());
    }
  }
  html += component_tables_html(session);
  html += QStringLiteral("</body></html>");
  document->setHtml(html);
  return document;
}

void print_report(const ResultSession& session, QPrinter& printer) {
  std::unique_ptr<QTextDocument> document = build_report(session);
  document->documentLayout()->setPaintDevice(&printer);
  document->setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
  document->print(&printer);
}

QString write_report_pdf(const ResultSession& session, const QString& path) {
  // Printed to a file beside the target and renamed over it when complete, so that a
  // failed write never leaves half a report or destroys an older one.
  const QString part = path + QStringLiteral(".part");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("TALLIX report"));
    printer.setCreator(QStringLiteral("TALLIX"));
    print_report(session, printer);
  }
  if (!QFileInfo(part).isFile() || QFileInfo(part).size() == 0) {
    QFile::remove(part);
    return QStringLiteral("Cannot write %1").arg(path);
  }
  std::error_code error;
  std::filesystem::rename(part.toStdString(), path.toStdString(), error);
  if (error) {
    QFile::remove(part);
    return QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(error.message()));
  }
  return {};
}

}  // namespace tallix::gui
