// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/command_runner.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "app/command_table.hpp"
#include "common/stop.hpp"
#include "gui/cpu_state.hpp"
#include "gui/dialogs.hpp"
#include "gui/on_gui.hpp"

namespace tallix::gui {

// Runs a command on a worker thread while a local event loop keeps the window responsive, and
// reports its duration through finished. A single-shot 400 ms timer opens an indeterminate working
// window if the command is still busy; open_progress and set_progress drive a determinate one
// instead. Cancel on either window calls request_stop. UserWait, held while the command waits for
// the user, hides the working window and busy cursor and subtracts its time from the reported
// duration. m_busy refuses a second run until the first returns.
CommandRunner::CommandRunner(QWidget* window) : QObject(window), m_window(window) {
  m_working_timer = new QTimer(this);
  m_working_timer->setSingleShot(true);
  m_working_timer->setInterval(400);
  connect(m_working_timer, &QTimer::timeout, this, [this] { show_working(); });
}

bool CommandRunner::run(app::Program& program, app::Command command) {
  // A run that is already going refuses this one; the caller gets false and nothing starts.
  if (m_busy) {
    return false;
  }
  m_busy = true;
  // The stop flag and waited time of the previous command are cleared, since this command reads
  // both.
  m_stop.store(false);
  m_waited_ns = 0;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  emit started(command);
  // Labels write a literal ampersand as &&; the working window shows a single one.
  m_running_label = QString(qs(app::find_command(command).label)).replace(QLatin1String("&&"), QLatin1String("&"));
  m_working_timer->start();

  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  app::CommandOutput output;
  // Program and output are captured by reference; both outlive the thread because run waits for it
  // before returning.
  QThread* worker = QThread::create([this, &program, command, &output] {
    clear_avx_upper_state();
    StopScope scope(&m_stop);
    output = program.post(command);
    handed_over(&output);
  });
  // Queued, so the loop quits on the window's thread once the worker ends; until then the loop
  // keeps the timer, dialogs and Cancel working.
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker->start();
  loop.exec();
  // The thread has fully finished before output is read and the thread object is deleted.
  worker->wait();
  taken_over(&output);
  delete worker;

  m_working_timer->stop();
  if (working_window_shown()) {
    close_progress();
  }
  QApplication::restoreOverrideCursor();
  m_busy = false;
  m_last_output = std::move(output);
  // Time spent in UserWait is left out: 10 s in all with 4 s waiting reports 6 s.
  emit finished(command, static_cast<double>(clock.nsecsElapsed() - m_waited_ns) * 1e-9);
  return true;
}

// Runs on the calling thread with no cursor, timer or window; m_busy makes run refuse a call made
// meanwhile.
const app::CommandOutput& CommandRunner::run_here(app::Program& program, app::Command command) {
  m_busy = true;
  m_last_output = program.post(command);
  m_busy = false;
  return m_last_output;
}

// The property tells the working window apart from one opened by open_progress.
bool CommandRunner::working_window_shown() const { return m_progress && m_progress->property("working").toBool(); }

void CommandRunner::show_working() {
  // Nothing happens when a window is already open or the command ended before the timer fired.
  if (m_progress || !m_busy) {
    return;
  }
  // Long work without a progress of its own: a window that says so and can stop it.
  m_progress = new QProgressDialog(
      m_running_label.isEmpty() ? QStringLiteral("Working...") : m_running_label + QStringLiteral("..."),
      QStringLiteral("Cancel"), 0, 0, m_window);
  // The range 0..0 makes an indeterminate busy bar; the property marks the window for
  // working_window_shown.
  m_progress->setProperty("working", true);
  m_progress->setWindowTitle(QStringLiteral("TALLIX"));
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  connect(m_progress, &QProgressDialog::canceled, this, [this] { request_stop(); });
  m_progress->show();
}

void CommandRunner::open_progress(const QString& message) {
  // Any earlier window, working or not, is replaced.
  close_progress();
  m_progress = new QProgressDialog(message, QStringLiteral("Cancel"), 0, 1000, m_window);
  m_progress_message = message;
  m_progress_clock.start();
  m_progress->setWindowTitle(QStringLiteral("TALLIX"));
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  m_progress->setValue(0);
  connect(m_progress, &QProgressDialog::canceled, this, [this] { request_stop(); });
  m_progress->show();
}

void CommandRunner::set_progress(double fraction) {
  if (!m_progress) {
    return;
  }
  // NaN counts as 0 and the fraction is clamped to 0..1 and scaled to 1000 steps: 0.2345 gives
  // 235.
  const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
  m_progress->setValue(static_cast<int>(std::lround(f * 1000)));
  // The time left under the message, once the rate of the work is known.
  const QString left = time_left_text(static_cast<double>(m_progress_clock.elapsed()) / 1000.0, f);
  m_progress->setLabelText(left.isEmpty() ? m_progress_message : m_progress_message + QLatin1Char('\n') + left);
}

void CommandRunner::close_progress() {
  if (m_progress) {
    // Closing the window is not a Cancel.
    disconnect(m_progress, &QProgressDialog::canceled, this, nullptr);
    m_progress->close();
    m_progress->deleteLater();
    m_progress = nullptr;
  }
}

CommandRunner::UserWait::UserWait(CommandRunner& runner) : m_runner(runner) {
  // The command waits for the user, not the other way round: no working window and no
  // busy cursor over the dialog.
  m_runner.m_working_timer->stop();
  if (m_runner.working_window_shown()) {
    m_runner.close_progress();
  }
  // Remembers whether a cursor was set, so the destructor puts back only what it removed.
  m_cursor = QApplication::overrideCursor() != nullptr;
  if (m_cursor) {
    QApplication::restoreOverrideCursor();
  }
  m_clock.start();
}

CommandRunner::UserWait::~UserWait() {
  // Added up, so several waits in one command all come off the reported duration.
  m_runner.m_waited_ns += m_clock.nsecsElapsed();
  if (m_cursor) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  // The timer restarts only while a command still runs, so the working window can reappear 400 ms
  // later.
  if (m_runner.m_busy) {
    m_runner.m_working_timer->start();
  }
}

}  // namespace tallix::gui
