// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt_ui_port.hpp"

#include <QMessageBox>
#include <QProcess>
#include <QWidget>
#include <cstdlib>
#include <iostream>

#include "app/command_table.hpp"
#include "gui/command_runner.hpp"
#include "gui/help_browser.hpp"
#include "gui/import_dialog.hpp"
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

QtUiPort::QtUiPort(QWidget* window, WorkspaceView& view, CommandRunner& runner, std::unique_ptr<DialogSource> dialogs)
    : m_window(window),
      m_view(view),
      m_runner(runner),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {}

std::optional<std::string> QtUiPort::open_file(const app::FileRequest& request) {
  return on_gui(m_window, [this, &request]() -> std::optional<std::string> {
    std::optional<std::string> path;
    if (m_next_open) {
      path = std::move(m_next_open);
      m_next_open.reset();
    } else {
      const CommandRunner::UserWait waiting(m_runner);
      path = m_dialogs->open_file(m_window, request);
    }
    if (path && request.title == "file with capture histories ") {
      m_chosen_data_file = qs(*path);
    }
    return path;
  });
}

std::optional<std::string> QtUiPort::save_file(const app::FileRequest& request) {
  return on_gui(m_window, [this, &request] {
    const CommandRunner::UserWait waiting(m_runner);
    return m_dialogs->save_file(m_window, request);
  });
}

std::optional<std::vector<std::string>> QtUiPort::input(const app::InputRequest& request) {
  return on_gui(m_window, [this, &request] {
    const CommandRunner::UserWait waiting(m_runner);
    return m_dialogs->input(m_window, request);
  });
}

bool QtUiPort::confirm(const std::string& title, const std::string& question) {
  return on_gui(m_window, [this, &title, &question] {
    const CommandRunner::UserWait waiting(m_runner);
    return m_dialogs->confirm(m_window, title, question);
  });
}

std::optional<Index> QtUiPort::mark_layout(const app::MarkLayoutRequest& request) {
  if (!m_dialogs->shows_previews()) {
    return UiPort::mark_layout(request);  // its input dialogs wait for the user themselves
  }
  return on_gui(m_window, [this, &request] {
    const CommandRunner::UserWait waiting(m_runner);
    return ask_mark_layout(m_window, request);
  });
}

bool QtUiPort::warn_before_loading(const std::string& text) {
  if (!m_dialogs->shows_previews()) {
    return UiPort::warn_before_loading(text);
  }
  return on_gui(m_window, [this, &text] {
    const CommandRunner::UserWait waiting(m_runner);
    return ask_load_despite(m_window, text);
  });
}

void QtUiPort::message(app::Caption caption, const std::string& text) {
  on_gui(m_window, [this, caption, &text] {
    // The box does not wait: the command goes on and the box stays until closed.
    auto* box = new QMessageBox(icon_of(caption), QString::fromLatin1(app::caption_text(caption)), qs(text),
                                QMessageBox::Ok, m_window);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
  });
}

void QtUiPort::show_listing(const std::string& title, const Lines& lines) {
  on_gui(m_window, [this, &title, &lines] { m_view.show_listing(title, lines); });
}

void QtUiPort::show_history(const data::HistorySet& data) {
  // Lines made as the listing shows them, from the data set held until the next command
  // (the window has the listing take its copy then): a large file opens without half a
  // million strings being built, nor its data copied.
  auto source = std::make_shared<HistoryLines>(data);
  on_gui(m_window, [this, &source] { m_view.show_history(std::move(source)); });
}

void QtUiPort::close_results_window() {
  on_gui(m_window, [this] { m_view.close_results_window(); });
}

void QtUiPort::show_summary(const app::SummaryView& summary) {
  on_gui(m_window, [this, &summary] { m_view.show_summary(summary); });
}

int QtUiPort::group_selection() {
  return on_gui(m_window, [this] { return m_view.group_selection(); });
}

void QtUiPort::enable_data_commands() {
  on_gui(m_window, [this] { m_view.enable_data_commands(); });
}

app::OutputDevice QtUiPort::output_device_selection() {
  return on_gui(m_window, [this] { return m_view.output_device_selection(); });
}

void QtUiPort::console(const std::string& line) { std::cout << line << std::endl; }

void QtUiPort::progress_open(const std::string& message) {
  on_gui(m_window, [this, &message] { m_runner.open_progress(qs(message)); });
}

void QtUiPort::progress_set(double fraction) {
  on_gui(m_window, [this, fraction] { m_runner.set_progress(fraction); });
}

void QtUiPort::progress_close() {
  on_gui(m_window, [this] { m_runner.close_progress(); });
}

void QtUiPort::run_help(const std::string& command_line) {
  on_gui(m_window, [this, &command_line] {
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
    QObject::connect(process, &QProcess::errorOccurred, m_window, [process, fail](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart) {
        fail();
        process->deleteLater();
      }
    });
    QObject::connect(process, &QProcess::finished, m_window, [process, fail](int code, QProcess::ExitStatus status) {
      if (status != QProcess::NormalExit || code != 0) {
        fail();
      }
      process->deleteLater();
    });
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), qs(command_line)});
  });
}

}  // namespace tallix::gui
