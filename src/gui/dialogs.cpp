// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs.hpp"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "gui/palette_colours.hpp"

namespace tallix::gui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return path.toStdString();
}

}  // namespace

std::string file_dialog_filter(const std::string& filter) {
  if (filter.empty() || filter == "*.*") {
    return "*";
  }
  return filter;
}

std::string save_dialog_start(const app::FileRequest& request) {
  if (request.proposed_name.empty()) {
    return request.start_dir;
  }
  const std::filesystem::path proposed(request.proposed_name);
  if (proposed.is_absolute() || request.start_dir.empty()) {
    return request.proposed_name;
  }
  return (std::filesystem::path(request.start_dir) / proposed).string();
}

std::optional<std::string> QtDialogs::open_file(QWidget* parent, const app::FileRequest& request) {
  return chosen(QFileDialog::getOpenFileName(parent, qs(request.title), qs(request.start_dir),
                                             qs(file_dialog_filter(request.filter))));
}

std::optional<std::string> QtDialogs::save_file(QWidget* parent, const app::FileRequest& request) {
  return chosen(QFileDialog::getSaveFileName(parent, qs(request.title), qs(save_dialog_start(request)),
                                             qs(file_dialog_filter(request.filter))));
}

std::optional<std::vector<std::string>> QtDialogs::input(QWidget* parent, const app::InputRequest& request) {
  InputDialog dialog(parent, request);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.answers();
}

bool QtDialogs::confirm(QWidget* parent, const std::string& title, const std::string& question) {
  QMessageBox box(QMessageBox::Question, qs(title), qs(question), QMessageBox::Discard | QMessageBox::Cancel,
                  parent);
  box.setDefaultButton(QMessageBox::Cancel);
  // Alt+D as in every other button of the program (the standard text has no mnemonic).
  box.button(QMessageBox::Discard)->setText(QObject::tr("&Discard"));
  return box.exec() == QMessageBox::Discard;
}

InputDialog::InputDialog(QWidget* parent, const app::InputRequest& request) : QDialog(parent) {
  setWindowTitle(qs(request.title));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The title again inside the dialog, whole and in bold: a window manager may cut a
  // long title in its title bar ("give new nu… r old strata").
  m_heading = new QLabel(qs(request.title), this);
  m_heading->setObjectName(QStringLiteral("heading"));
  m_heading->setTextFormat(Qt::PlainText);
  m_heading->setWordWrap(true);
  QFont bold = m_heading->font();
  bold.setBold(true);
  m_heading->setFont(bold);
  layout->addWidget(m_heading);
  // One line that says what is asked, and why the last answer was refused.
  m_note = new QLabel(qs(request.note), this);
  m_note->setObjectName(QStringLiteral("note"));
  m_note->setTextFormat(Qt::PlainText);
  m_note->setWordWrap(true);
  m_note->setVisible(!request.note.empty());
  layout->addWidget(m_note);
  m_refusal = new QLabel(qs(request.refusal), this);
  m_refusal->setObjectName(QStringLiteral("refusal"));
  m_refusal->setTextFormat(Qt::PlainText);
  m_refusal->setWordWrap(true);
  m_refusal->setVisible(!request.refusal.empty());
  QPalette red = m_refusal->palette();
  // Red that reads on the window's colour, light or dark.
  const QColor window = red.color(QPalette::Window);
  red.setColor(QPalette::WindowText,
               readable_on(window, relative_luminance(window) < 0.3 ? QColor(255, 140, 130) : QColor(170, 0, 0)));
  m_refusal->setPalette(red);
  layout->addWidget(m_refusal);
  for (size_t k = 0; k < request.prompts.size(); ++k) {
    auto* prompt = new QLabel(qs(request.prompts[k]), this);
    // Prompts are shown as written, never as markup.
    prompt->setTextFormat(Qt::PlainText);
    auto* field = new QLineEdit(this);
    if (k < request.defaults.size()) {
      field->setText(qs(request.defaults[k]));
    }
    prompt->setBuddy(field);
    layout->addWidget(prompt);
    layout->addWidget(field);
    m_fields.push_back(field);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  if (!m_fields.empty()) {
    m_fields.front()->selectAll();
    m_fields.front()->setFocus();
  }
  // Wide enough for about 45 characters of the dialog's font, and for the whole title in
  // a bold title-bar font with the window manager's buttons beside it, as far as the
  // screen allows.
  const QFontMetrics title_metrics(bold);
  int width = std::max(fontMetrics().averageCharWidth() * 45,
                       title_metrics.horizontalAdvance(windowTitle()) * 5 / 4 + 12 * fontMetrics().averageCharWidth());
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
    width = std::min(width, screen->availableGeometry().width() * 9 / 10);
  }
  setMinimumWidth(width);
}

QString time_left_text(double elapsed_seconds, double fraction_done) {
  // Below 2 % done or 2 s gone, the rate of the work is not known well enough.
  if (!(fraction_done >= 0.02) || fraction_done >= 1 || !(elapsed_seconds >= 2)) {
    return {};
  }
  const double left = elapsed_seconds * (1 - fraction_done) / fraction_done;
  const long long seconds = std::llround(left);
  if (seconds < 60) {
    // To 5 s: a count that jumps by one every poll reads as noise.
    return QStringLiteral("About %1 s left").arg(std::max(5LL, (seconds + 4) / 5 * 5));
  }
  const long long minutes = (seconds + 30) / 60;
  if (minutes < 60) {
    return QStringLiteral("About %1 min left").arg(minutes);
  }
  return QStringLiteral("About %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

std::vector<std::string> InputDialog::answers() const {
  std::vector<std::string> out;
  out.reserve(m_fields.size());
  for (const QLineEdit* field : m_fields) {
    out.push_back(field->text().toStdString());
  }
  return out;
}

}  // namespace tallix::gui
