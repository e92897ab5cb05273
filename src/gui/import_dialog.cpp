// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/import_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/text.hpp"

namespace tallix::gui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Statements shown in the preview.
constexpr Index k_preview_rows = 20;

// Builds the history of statement i with one character per occasion: when the file has letters, a
// state s above 0 shows letters[s - 1], else the digit of s modulo 10 is shown. For example,
// letters "AB" and states 0, 2, 1 give "0BA", and with no letters a state of 12 shows as "2".
QString history_text(const data::MarkFile& f, Index i) {
  QString out;
  for (Index t = 0; t < f.K(); ++t) {
    const int s = f.X(i, t);
    out += (!f.letters.empty() && s > 0) ? QChar(f.letters[static_cast<std::size_t>(s - 1)]) : QChar('0' + s % 10);
  }
  return out;
}

}  // namespace

// m_file is a reference to request.file, so that file must outlive the dialog; every refresh reads
// it again.
ImportDialog::ImportDialog(QWidget* parent, const app::MarkLayoutRequest& request)
    : QDialog(parent), m_file(request.file) {
  setWindowTitle(QStringLiteral("Layout of %1").arg(qs(request.file_name)));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  const Index g0 = m_file.g0;
  auto* intro = new QLabel(
      QStringLiteral("Each history is followed by %1 value(s): the counts of the groups first, then the individual "
                     "covariates. Say how many of each; the first lines of the file are shown split that way.")
          .arg(g0),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  m_groups = new QSpinBox(this);
  m_groups->setObjectName(QStringLiteral("groups"));
  // Groups run from 1 to g0 and covariates from 0 to g0 - 1, so at least one column stays a group
  // count. With g0 = 3, groups range over 1–3 and covariates over 0–2.
  m_groups->setRange(1, static_cast<int>(g0));
  m_covariates = new QSpinBox(this);
  m_covariates->setObjectName(QStringLiteral("covariates"));
  m_covariates->setRange(0, static_cast<int>(g0 - 1));
  form->addRow(QStringLiteral("&Group-frequency columns:"), m_groups);
  form->addRow(QStringLiteral("Co&variate columns:"), m_covariates);
  layout->addLayout(form);

  m_preview = new QTableWidget(this);
  m_preview->setObjectName(QStringLiteral("preview"));
  m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_preview->verticalHeader()->setVisible(true);
  layout->addWidget(m_preview, 1);

  m_totals = new QLabel(this);
  m_totals->setObjectName(QStringLiteral("totals"));
  m_totals->setTextFormat(Qt::PlainText);
  m_totals->setWordWrap(true);
  layout->addWidget(m_totals);

  m_warning = new QLabel(this);
  m_warning->setObjectName(QStringLiteral("warning"));
  m_warning->setTextFormat(Qt::PlainText);
  m_warning->setWordWrap(true);
  QPalette red = m_warning->palette();
  red.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
  m_warning->setPalette(red);
  layout->addWidget(m_warning);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Load"));
  // Cancel named here too: its letter then does not depend on the platform's theme.
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // The two numbers make up the values of a line: changing one changes the other.
  connect(m_groups, &QSpinBox::valueChanged, this, [this, g0](int g) {
    if (!m_updating) {
      set_covariates(g0 - g);
    }
  });
  connect(m_covariates, &QSpinBox::valueChanged, this, [this](int c) {
    if (!m_updating) {
      set_covariates(c);
    }
  });
  // The request's default goes through set_covariates like a user's choice, so the two boxes agree
  // and the preview is filled before the dialog is first shown.
  set_covariates(request.default_covariates);
  resize(640, 480);
}

Index ImportDialog::covariates() const { return m_covariates->value(); }

// The groups box is set from the covariate value read back from its box rather than the argument,
// so a value clamped to the box's range still gives two numbers that sum to g0. refresh runs once,
// after both boxes are set.
void ImportDialog::set_covariates(Index covariates) {
  m_updating = true;
  m_covariates->setValue(static_cast<int>(covariates));
  m_groups->setValue(static_cast<int>(m_file.g0 - m_covariates->value()));
  m_updating = false;
  refresh();
}

void ImportDialog::refresh() {
  const Index g0 = m_file.g0;
  const Index c = covariates();
  const Index g = g0 - c;
  // The preview shows at most 20 statements, and fewer when the file has fewer.
  const Index rows = std::min(k_preview_rows, m_file.n());
  // clear() drops the old items and header labels: each refresh builds the whole table again for
  // the new split.
  m_preview->clear();
  m_preview->setRowCount(static_cast<int>(rows));
  m_preview->setColumnCount(static_cast<int>(1 + g0));
  QStringList headers{QStringLiteral("History")};
  for (Index j = 0; j < g0; ++j) {
    const bool group = j < g;
    // The first g value columns are groups and the rest are covariates, each numbered from 1. With
    // g0 = 5 and c = 2, the headers are Group 1–3, Covariate 1 and Covariate 2.
    QString head = group ? QStringLiteral("Group %1").arg(j + 1) : QStringLiteral("Covariate %1").arg(j - g + 1);
    // A group's label goes on a second header line only when the file gives a non-empty one at
    // that index.
    if (group && static_cast<std::size_t>(j) < m_file.group_labels.size() &&
        !m_file.group_labels[static_cast<std::size_t>(j)].empty()) {
      head += QStringLiteral("\n") + qs(m_file.group_labels[static_cast<std::size_t>(j)]);
    }
    headers << head;
  }
  m_preview->setHorizontalHeaderLabels(headers);
  QStringList line_labels;
  for (Index i = 0; i < rows; ++i) {
    // Rows are labelled with the file's line number when line_of_row has one, else with the
    // 1-based statement number.
    line_labels << QString::number(
        i < static_cast<Index>(m_file.line_of_row.size()) ? m_file.line_of_row[static_cast<std::size_t>(i)] : i + 1);
    m_preview->setItem(static_cast<int>(i), 0, new QTableWidgetItem(history_text(m_file, i)));
    for (Index j = 0; j < g0; ++j) {
      auto* item = new QTableWidgetItem(qs(m_file.value_text(i, j)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Covariate cells are drawn in the palette's disabled text colour, apart from the counts.
      if (j >= g) {
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      }
      m_preview->setItem(static_cast<int>(i), static_cast<int>(1 + j), item);
    }
  }
  m_preview->setVerticalHeaderLabels(line_labels);
  m_preview->resizeColumnsToContents();

  // Totals of the whole file, per group: what the data summary would count.
  QStringList totals;
  // The totals cover every statement of the file, not only the preview, and only the group
  // columns. Magnitudes are added, so a negative count adds to the total like a positive one.
  for (Index j = 0; j < g; ++j) {
    // Exact while the total fits 64 bits, else as a number.
    Count total = 0;
    double rounded = 0;
    bool exact = true;
    for (Index i = 0; i < m_file.n(); ++i) {
      const Count v = m_file.counts(i, j);
      const Count magnitude = v < 0 ? -v : v;
      // __builtin_add_overflow returns true on overflow, and from then on exact stays false. The
      // double sum, kept alongside, is what gets shown.
      exact = exact && !__builtin_add_overflow(total, magnitude, &total);
      rounded += static_cast<double>(magnitude);
    }
    totals << QStringLiteral("group %1: %2").arg(j + 1).arg(qs(exact ? std::to_string(total) : num2str(rounded)));
  }
  m_totals->setText(
      QStringLiteral("%1 histories. Animals per group: %2").arg(m_file.n()).arg(totals.join(QStringLiteral(", "))));
  // The warning depends only on the number of covariate columns; the label is hidden when there is
  // none.
  const auto warning = data::layout_warning(m_file, c);
  m_warning->setText(warning ? qs(*warning).trimmed() : QString());
  m_warning->setVisible(warning.has_value());
}

std::optional<Index> ask_mark_layout(QWidget* parent, const app::MarkLayoutRequest& request) {
  ImportDialog dialog(parent, request);
  // Cancel, Escape or closing the window gives no layout; Load gives the covariate count as it
  // stands.
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.covariates();
}

bool ask_load_despite(QWidget* parent, const std::string& warning) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("TALLIX WARNING"), qs(warning).trimmed(),
                  QMessageBox::Ok | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("&Load"));
  // Cancel is the default button, so Enter alone does not load the data.
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

}  // namespace tallix::gui
