// SPDX-License-Identifier: GPL-3.0-or-later
// The command runner of the workspace: each command on a worker thread while the window
// stays alive, the status bar after it, the working window of long work, and the ways of
// opening a data file without its menu entry.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QTimer>

#include "app/command_table.hpp"
#include "common/stop.hpp"
#include "gui/cpu_state.hpp"
#include "gui/main_window.hpp"
#include "gui/on_gui.hpp"

namespace tallix::gui {

void MainWindow::post(app::Command command) {
  if (m_busy || m_exited) {
    return;
  }
  m_busy = true;
  m_stop.store(false);
  m_waited_ns = 0;
  // The command may change the data set that the History listing shown reads.
  if (auto live = m_live_history.lock()) {
    live->detach();
  }
  m_live_history.reset();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  menuBar()->setEnabled(false);
  m_panel->setEnabled(false);
  m_running_label = QString(qs(app::find_command(command).label)).replace(QLatin1String("&&"), QLatin1String("&"));
  m_working_timer->start();

  QElapsedTimer clock;
  clock.start();
  m_listing_entry.reset();
  m_recorder.begin(command);
  QEventLoop loop;
  app::CommandOutput output;
  QThread* worker = QThread::create([this, command, &output] {
    clear_avx_upper_state();
    StopScope scope(&m_stop);
    output = m_program->post(command);
    handed_over(&output);
  });
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker->start();
  loop.exec();
  worker->wait();
  taken_over(&output);
  delete worker;

  m_working_timer->stop();
  if (m_progress && m_progress->property("working").toBool()) {
    progress_close();
  }
  QApplication::restoreOverrideCursor();
  menuBar()->setEnabled(true);
  m_panel->setEnabled(true);
  m_busy = false;
  // The command's result joins the listing it showed.
  if (output.result) {
    m_results->show_result(*output.result, m_listing_entry);
  }
  m_listing_entry.reset();
  app::RecordedCommand record = m_recorder.end();
  record.stopped = output.stopped;
  const bool came_to_nothing = record.came_to_nothing();
  if (command != app::Command::Exit) {
    m_commands.push_back(std::move(record));
  }
  if (output.opened) {
    if (!m_commands.empty()) {
      remember_source(m_commands.back());
    }
    m_opened_path = m_chosen_path;
    if (!m_opened_path.isEmpty()) {
      remember_recent(m_opened_path);
    }
  } else if (app::find_command(command).role == app::Role::WritesData && !came_to_nothing && !m_commands.empty() &&
             !m_commands.back().answers.empty() && !m_program->undo_log().unwritten()) {
    // The data set written whole to another file: the window names that file now.
    m_opened_path = qs(m_commands.back().answers.front());
  }
  // The status bar gives the command's own time, not the user's in its dialogs.
  const bool ended = output.ended;
  m_last_output = std::move(output);
  command_done(command, static_cast<double>(clock.nsecsElapsed() - m_waited_ns) * 1e-9, came_to_nothing);
  if (ended) {
    m_exited = true;
    close();
  }
}

void MainWindow::command_done(app::Command command, double seconds, bool cancelled) {
  update_undo_actions();
  update_title();
  const app::CommandInfo& info = app::find_command(command);
  // The windows' own commands (no label) say nothing.
  if (!info.label.empty() && command != app::Command::Exit) {
    const QString label = QString(qs(info.label)).replace(QLatin1String("&&"), QLatin1String("&")).trimmed();
    // A Cancel pressed after the work's last poll does not stop it: say what happened. A
    // dialog cancelled before anything was done is a cancelled command too. A bootstrap
    // stopped part-way keeps its replicates: say so rather than "done".
    const QString how = cancelled                        ? QStringLiteral("cancelled")
                        : !m_last_output.partial.empty() ? qs(m_last_output.partial)
                                                         : QStringLiteral("done");
    statusBar()->showMessage(QStringLiteral("%1: %2 at %3 (%4 s)")
                                 .arg(label, how, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")))
                                 .arg(seconds, 0, 'f', 2));
  }
}

void MainWindow::open_path(const QString& path) {
  if (m_busy || m_exited) {
    return;
  }
  std::optional<app::Command> command = open_command_for(path);
  if (!command) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("TALLIX"),
                    QStringLiteral("Is %1 a Verdane file or a MARK file?").arg(QFileInfo(path).fileName()),
                    QMessageBox::Cancel, this);
    QPushButton* verdane = box.addButton(QStringLiteral("&Verdane (.rh)"), QMessageBox::AcceptRole);
    QPushButton* mark = box.addButton(QStringLiteral("&MARK (.inp)"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == verdane) {
      command = app::Command::OpenVerdane;
    } else if (box.clickedButton() == mark) {
      command = app::Command::OpenMark;
    } else {
      return;
    }
  }
  m_pending_open = path.toStdString();
  post(*command);
  m_pending_open.reset();
}

void MainWindow::open_any() {
  if (m_busy || m_exited) {
    return;
  }
  // Unwritten data: the question comes first, before a file is chosen.
  if (!m_program->may_discard_data()) {
    return;
  }
  m_program->set_discard_agreed(true);
  const std::string folder = m_program->maindir();
  auto path = m_dialogs->open_file(this, {"Open a data file", "*.rh *.inp", folder, ""});
  if (path) {
    open_path(qs(*path));
  }
  m_program->set_discard_agreed(false);
}

MainWindow::WaitingForUser::WaitingForUser(MainWindow& window) : m_window(window) {
  // The command waits for the user, not the other way round: no working window and no
  // busy cursor over the dialog.
  m_window.m_working_timer->stop();
  if (m_window.m_progress && m_window.m_progress->property("working").toBool()) {
    m_window.progress_close();
  }
  m_cursor = QApplication::overrideCursor() != nullptr;
  if (m_cursor) {
    QApplication::restoreOverrideCursor();
  }
  m_clock.start();
}

MainWindow::WaitingForUser::~WaitingForUser() {
  m_window.m_waited_ns += m_clock.nsecsElapsed();
  if (m_cursor) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  if (m_window.m_busy) {
    m_window.m_working_timer->start();
  }
}

void MainWindow::show_working(const QString& text) {
  if (m_progress || !m_busy) {
    return;
  }
  // Long work without a progress of its own: a window that says so and can stop it.
  m_progress = new QProgressDialog(text.isEmpty() ? QStringLiteral("Working...") : text + QStringLiteral("..."),
                                   QStringLiteral("Cancel"), 0, 0, this);
  m_progress->setProperty("working", true);
  m_progress->setWindowTitle(QStringLiteral("TALLIX"));
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  connect(m_progress, &QProgressDialog::canceled, this, [this] { request_stop(); });
  m_progress->show();
}

}  // namespace tallix::gui
