// SPDX-License-Identifier: GPL-3.0-or-later
// The command runner of the desktop program: one command at a time on a worker thread,
// the stop flag it runs under, and the progress windows that show it and stop it.
//
// run() starts the command and keeps the window alive (repaints, the progress window's
// Cancel) in a local event loop until it ends, so that it returns, like a modal dialog,
// when the command is over. What the worker did is handed over to the GUI thread before
// run() goes on (visible to ThreadSanitizer too: see on_gui.hpp). A command's dialogs
// are not the runner's business: the UI port shows them on the GUI thread and holds a
// UserWait meanwhile, so that neither the working window nor the busy cursor covers them
// and the time the user takes is left out of the command's time.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <atomic>

#include "app/program.hpp"

class QTimer;
class QWidget;

namespace tallix::gui {

class CommandRunner : public QObject {
  Q_OBJECT

 public:
  // window: the parent of the progress windows (and of the runner).
  explicit CommandRunner(QWidget* window);

  // Runs `command` of `program` on a worker thread under the stop flag, with a busy
  // cursor, and returns when it is over: started() is emitted before it runs, finished()
  // after. Work that shows no progress of its own gets a working window after 400 ms.
  // Does nothing and returns false while a command runs.
  bool run(app::Program& program, app::Command command);
  // Runs `command` on the calling (GUI) thread, busy meanwhile but with no signals: Exit
  // on closing the window, whose answer the close event needs at once.
  const app::CommandOutput& run_here(app::Program& program, app::Command command);

  // Asks the command that runs to stop (the Cancel of a progress window).
  void request_stop() { m_stop.store(true); }
  bool busy() const { return m_busy; }
  // What the last command run produced.
  const app::CommandOutput& last_output() const { return m_last_output; }

  // The progress window of the command running (GUI thread only): opened with its
  // message, set to the fraction done (clamped to [0, 1]; the time left shown under the
  // message once known), closed. Its Cancel stops the command; closing it does not.
  void open_progress(const QString& message);
  void set_progress(double fraction);
  void close_progress();
  QProgressDialog* progress_window() const { return m_progress; }

  // Held while a command waits for the user in a dialog (GUI thread only).
  class UserWait {
   public:
    explicit UserWait(CommandRunner& runner);
    ~UserWait();
    UserWait(const UserWait&) = delete;
    UserWait& operator=(const UserWait&) = delete;

   private:
    CommandRunner& m_runner;
    bool m_cursor = false;
    QElapsedTimer m_clock;
  };

 signals:
  void started(app::Command command);
  // seconds: the command's own time, without the user's in its dialogs.
  void finished(app::Command command, double seconds);

 private:
  void show_working();
  bool working_window_shown() const;

  QWidget* m_window;
  QTimer* m_working_timer = nullptr;
  QPointer<QProgressDialog> m_progress;
  QString m_progress_message;      // the progress window's own message, without the time left
  QElapsedTimer m_progress_clock;  // since the progress window opened
  QString m_running_label;         // the command running, for the working window
  qint64 m_waited_ns = 0;          // the time the command running has waited for dialogs
  std::atomic<bool> m_stop{false};
  bool m_busy = false;
  app::CommandOutput m_last_output;
};

}  // namespace tallix::gui
