// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace as the UI port of the command loop: its dialogs, message boxes, listings,
// results, data summary, group selection, output device, progress window and help. Every
// call made by a command's worker thread is handed to the GUI thread.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/command_table.hpp"
#include "gui/help_browser.hpp"
#include "gui/import_dialog.hpp"
#include "gui/main_window.hpp"
#include "gui/on_gui.hpp"

namespace tallix::gui {

namespace {

QMessageBox::Icon icon_of(app::Caption caption) {
  switch (caption) {
    case app::Caption::Error:
      return QMessageBox::Critical;
    case app::Caption::Message:
      return QMessageBox::Information;
    case app::Caption::Warning:
    case app::Caption::WarningUpper:
      return QMessageBox::Warning;
  }
  return QMessageBox::Critical;
}

}  // namespace

std::optional<std::string> MainWindow::open_file(const app::FileRequest& request) {
  return on_gui(this, [this, &request]() -> std::optional<std::string> {
    std::optional<std::string> path;
    if (m_pending_open) {
      path = std::move(m_pending_open);
      m_pending_open.reset();
    } else {
      const WaitingForUser waiting(*this);
      path = m_dialogs->open_file(this, request);
    }
    if (path && request.title == "file with capture histories ") {
      m_chosen_path = qs(*path);
    }
    return path;
  });
}

std::optional<std::string> MainWindow::save_file(const app::FileRequest& request) {
  return on_gui(this, [this, &request] {
    const WaitingForUser waiting(*this);
    return m_dialogs->save_file(this, request);
  });
}

std::optional<std::vector<std::string>> MainWindow::input(const app::InputRequest& request) {
  return on_gui(this, [this, &request] {
    const WaitingForUser waiting(*this);
    return m_dialogs->input(this, request);
  });
}

bool MainWindow::confirm(const std::string& title, const std::string& question) {
  return on_gui(this, [this, &title, &question] {
    const WaitingForUser waiting(*this);
    return m_dialogs->confirm(this, title, question);
  });
}

std::optional<Index> MainWindow::mark_layout(const app::MarkLayoutRequest& request) {
  if (!m_dialogs->shows_previews()) {
    return UiPort::mark_layout(request);  // its input dialogs wait for the user themselves
  }
  return on_gui(this, [this, &request] {
    const WaitingForUser waiting(*this);
    return ask_mark_layout(this, request);
  });
}

bool MainWindow::warn_before_loading(const std::string& text) {
  if (!m_dialogs->shows_previews()) {
    return UiPort::warn_before_loading(text);
  }
  return on_gui(this, [this, &text] {
    const WaitingForUser waiting(*this);
    return ask_load_despite(this, text);
  });
}

void MainWindow::message(app::Caption caption, const std::string& text) {
  on_gui(this, [this, caption, &text] {
    // The box does not wait: the command goes on and the box stays until closed.
    auto* box = new QMessageBox(icon_of(caption), QString::fromLatin1(app::caption_text(caption)), qs(text),
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
  });
}

ResultsWindow* MainWindow::results_window_to_show() {
  // The browser lives as long as the workspace; a window of its own comes to the front.
  if (m_results_detached && !m_results->isVisible()) {
    m_results->show();
  }
  return m_results;
}

void MainWindow::show_listing(const std::string& title, const Lines& lines) {
  on_gui(this, [this, &title, &lines] {
    m_session->set_logbook(m_program->logbook());  // the command that shows it waits
    m_panel->set_logbook(m_program->logbook());
    m_listing_entry = results_window_to_show()->show_listing(title, lines);
  });
}

void MainWindow::show_history(const data::HistorySet& data) {
  // Lines made as the listing shows them, from the data set held until the next command
  // (post() has the listing take its copy then): a large file opens without half a
  // million strings being built, nor its data copied.
  auto source = std::make_shared<HistoryLines>(data);
  on_gui(this, [this, &source] {
    m_live_history = source;
    results_window_to_show()->show_listing("History", source);
  });
}

void MainWindow::close_results_window() {
  on_gui(this, [this] {
    if (m_results_detached) {
      m_results->dismiss();
    }
  });
}

void MainWindow::show_summary(const app::SummaryView& summary) {
  on_gui(this, [this, &summary] {
    m_session->set_summary(summary.lines, m_program->data().name);
    m_session->set_logbook(m_program->logbook());
    const data::HistorySet& d = m_program->data();
    m_session->set_data(
        {d.name, d.kind_file, static_cast<long long>(d.K()), static_cast<long long>(d.g()), d.nsite, d.group != 0});
    QStringList lines;
    for (const auto& line : summary.lines) {
      lines.push_back(qs(line));
    }
    QStringList entries;
    for (const auto& entry : summary.group_entries) {
      entries.push_back(qs(entry));
    }
    m_panel->show_data();
    m_panel->set_summary(lines, entries);
    m_panel->set_logbook(m_program->logbook());
  });
}

int MainWindow::group_selection() {
  return on_gui(
      this, [this] { return m_panel->group_popup()->count() > 0 ? m_panel->group_popup()->currentIndex() + 1 : 0; });
}

void MainWindow::enable_data_commands() {
  on_gui(this, [this] {
    for (QMenu* menu : m_menus) {
      menu->setEnabled(true);
    }
    for (auto& [command, action] : m_actions) {
      action->setEnabled(command != app::Command::Undo && command != app::Command::Redo);
    }
    update_undo_actions();
    m_panel->output_device()->setEnabled(true);
  });
}

app::OutputDevice MainWindow::output_device_selection() {
  return on_gui(this, [this] { return static_cast<app::OutputDevice>(m_panel->output_device()->currentIndex() + 1); });
}

void MainWindow::console(const std::string& line) { std::cout << line << std::endl; }

void MainWindow::progress_open(const std::string& message) {
  on_gui(this, [this, &message] {
    progress_close();
    m_progress = new QProgressDialog(qs(message), QStringLiteral("Cancel"), 0, 1000, this);
    m_progress_message = qs(message);
    m_progress_clock.start();
    m_progress->setWindowTitle(QStringLiteral("TALLIX"));
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] { request_stop(); });
    m_progress->show();
  });
}

void MainWindow::progress_set(double fraction) {
  on_gui(this, [this, fraction] {
    if (!m_progress) {
      return;
    }
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    m_progress->setValue(static_cast<int>(std::lround(f * 1000)));
    // The time left under the message, once the rate of the work is known.
    const QString left = time_left_text(static_cast<double>(m_progress_clock.elapsed()) / 1000.0, f);
    m_progress->setLabelText(left.isEmpty() ? m_progress_message : m_progress_message + QLatin1Char('\n') + left);
  });
}

void MainWindow::progress_close() {
  on_gui(this, [this] {
    if (m_progress) {
      // Closing the window is not a Cancel.
      disconnect(m_progress, &QProgressDialog::canceled, this, nullptr);
      m_progress->close();
      m_progress->deleteLater();
      m_progress = nullptr;
    }
  });
}

void MainWindow::run_help(const std::string& command_line) {
  on_gui(this, [this, &command_line] {
    // The help browser of the program, unless the help command was set to something else.
    const char* setting = std::getenv("TALLIX_HELP_COMMAND");
    if ((setting == nullptr || *setting == '\0') && command_line == app::default_help_command()) {
      show_help();
      return;
    }
    // A help that cannot start says where the page is, so that it can be opened by hand.
    const QString page = qs(app::help_page());
    // Not a child of the window: a browser still open when the program ends is left alone.
    auto* process = new QProcess;
    auto fail = [this, page] {
      message(app::Caption::Error,
              (QStringLiteral(" The help could not be shown. The help page is ") + page).toStdString());
    };
    connect(process, &QProcess::errorOccurred, this, [process, fail](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart) {
        fail();
        process->deleteLater();
      }
    });
    connect(process, &QProcess::finished, this, [process, fail](int code, QProcess::ExitStatus status) {
      if (status != QProcess::NormalExit || code != 0) {
        fail();
      }
      process->deleteLater();
    });
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), qs(command_line)});
  });
}

}  // namespace tallix::gui
