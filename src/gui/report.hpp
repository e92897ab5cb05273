// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a session, for printing and for PDF files: the data summary, the log-book,
// then each result on a page of its own with its title, data file and time, its table with
// footnotes (what could not be computed, what pooling merged), its sums and statistics, and
// its plots; last, an appendix with the table each component was tested on.
#pragma once

#include <QString>
#include <memory>

#include "gui/result_session.hpp"

class QPrinter;
class QTextDocument;

namespace tallix::gui {

// The report as a text document, plots drawn into it as images.
std::unique_ptr<QTextDocument> build_report(const ResultSession& session);

// Prints the report on a printer set up by the caller (a print dialog, or PDF output).
void print_report(const ResultSession& session, QPrinter& printer);

// Writes the report as a PDF file (A4). The error text when the file cannot be written;
// empty on success.
QString write_report_pdf(const ResultSession& session, const QString& path);

}  // namespace tallix::gui
