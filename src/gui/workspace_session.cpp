// SPDX-License-Identifier: GPL-3.0-or-later
// Sessions of the workspace: saved to one file and reopened exactly (data, log-book,
// every command with its answers, every listing and result), and written out as a
// tallix-cli script that runs the same commands again on the data files.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <fstream>
#include <iterator>

#include "app/command_table.hpp"
#include "app/session_file.hpp"
#include "common/file_write.hpp"
#include "gui/main_window.hpp"
#include "gui/on_gui.hpp"
#include "gui/results_window.hpp"

namespace tallix::gui {

namespace {

// Proposes a file beside the data file: its folder, its complete base name (all but the last
// suffix) and the given suffix, so "/d/birds.2020.inp" with ".tallix" gives
// "/d/birds.2020.tallix". When no file name can be taken from the path, as for an empty
// m_opened_path, the fallback name is returned as it is.
QString proposed(const QString& data_file, const QString& suffix, const QString& fallback) {
  const QFileInfo data(data_file);
  if (data.fileName().isEmpty()) {
    return fallback;
  }
  return data.dir().filePath(data.completeBaseName() + suffix);
}

}  // namespace

// The three entries go before the separator that directly precedes Exit. If no such separator is
// found, before stays null and insertAction appends the entries at the end of the menu. The loop
// starts at 1 because it looks at the entry before each one, and the last match wins.
void MainWindow::build_session_entries(QMenu* file, QString& used) {
  // Before the separator above Exit.
  QAction* before = nullptr;
  const QList<QAction*> entries = file->actions();
  for (qsizetype i = 1; i < entries.size(); ++i) {
    if (entries[i] == action(app::Command::Exit) && entries[i - 1]->isSeparator()) {
      before = entries[i - 1];
    }
  }
  auto add = [file, before](const QString& text) {
    auto* entry = new QAction(text, file);
    file->insertAction(before, entry);
    return entry;
  };
  // The new separator goes before the found one, so the menu reads: earlier entries, new
  // separator, Save session, Open session, Save as script, old separator, Exit.
  file->insertSeparator(before);
  m_save_session = add(with_mnemonic(QStringLiteral("Save session..."), used));
  m_save_session->setToolTip(
      QStringLiteral("Save the data, the log-book, every command with its answers and every result, to reopen later"));
  m_save_session->setShortcut(QKeySequence::Save);
  connect(m_save_session, &QAction::triggered, this, [this] { ask_and_save_session(); });
  m_open_session = add(with_mnemonic(QStringLiteral("Open session..."), used));
  m_open_session->setToolTip(QStringLiteral("Reopen a saved session: its data, log-book and results as they were"));
  connect(m_open_session, &QAction::triggered, this, [this] { ask_and_open_session(); });
  m_save_script = add(with_mnemonic(QStringLiteral("Save as script..."), used));
  m_save_script->setToolTip(QStringLiteral(
      "Write the commands of this session with their answers as a tallix-cli script, to run them again"));
  connect(m_save_script, &QAction::triggered, this, [this] { ask_and_save_script(); });
}

// The first answer of the recorded open is the data file's path, and the other answers are the
// ones it was opened with. With no answers nothing is recorded and m_source keeps what it held
// before.
void MainWindow::remember_source(const app::RecordedCommand& open) {
  // The file the data came from, and the answers it was opened with.
  if (open.answers.empty()) {
    return;
  }
  app::SessionSource source;
  source.command = open.command;
  source.path = open.answers.front();
  source.answers.assign(open.answers.begin() + 1, open.answers.end());
  // A file that cannot be checksummed now is recorded with checksum 0.
  source.checksum = app::file_checksum(source.path).value_or(0);
  m_source = source;
}

// Gathers the program's state and every workspace entry into one SessionFile and writes it in a
// single atomic write. On failure the error is shown and false is returned, with no status
// message.
bool MainWindow::save_session(const QString& path) {
  app::SessionFile s;
  s.program = std::string("tallix ") + TALLIX_VERSION;
  s.loaded = m_program->loaded();
  s.data = m_program->data();
  s.maindir = m_program->maindir();
  s.logbook = m_program->logbook();
  s.summary = m_session->summary();
  s.source = m_source;
  s.commands = m_commands;
  for (const SessionEntry& e : m_session->entries()) {
    app::SessionEntryRecord record;
    record.title = e.title;
    record.data_file = e.data_file;
    record.time = e.time;
    // An entry still tied to a live source saves every line of that source and is marked as
    // history, so that it is rebuilt with held lines when reopened. Other entries save their own
    // listing, and a result is copied only when the entry has one.
    record.history = e.source != nullptr;
    record.listing = e.source ? all_lines(*e.source) : e.listing;
    if (e.result) {
      record.result = *e.result;
    }
    s.entries.push_back(std::move(record));
  }
  if (const Status written = write_file_atomic(path.toStdString(), app::write_session(s)); !written.ok()) {
    m_port->message(app::Caption::Error, " " + written.error());
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Session saved to %1").arg(path));
  return true;
}

// Checks run in this order: busy or exited, readable, parseable, and only then whether the data
// may be discarded. Because of this order, a file that cannot be read or parsed never costs the
// current data.
bool MainWindow::open_session(const QString& path) {
  if (busy() || m_exited) {
    return false;
  }
  std::ifstream in(path.toStdString(), std::ios::binary);
  if (!in) {
    m_port->message(app::Caption::Error, " Cannot read " + path.toStdString());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto session = app::read_session(text);
  if (!session) {
    m_port->message(app::Caption::Error, session.error());
    return false;
  }
  if (!m_program->may_discard_data()) {
    return false;
  }
  // The program's state as the session left it.
  if (auto live = m_live_history.lock()) {
    live->detach();
  }
  m_live_history.reset();
  app::Program& p = *m_program;
  // Records whether no data were loaded before the restore; enable_data_commands is called only in
  // that case.
  const bool first = !p.loaded();
  p.restore(std::move(session->data), session->logbook, session->maindir, session->loaded);
  std::vector<SessionEntry> entries;
  for (auto& record : session->entries) {
    SessionEntry entry;
    entry.title = record.title;
    entry.data_file = record.data_file;
    entry.time = record.time;
    // This mirrors save_session: entries saved as history get a shared HeldLines built from the
    // saved listing, and the others take the listing back directly.
    if (record.history) {
      entry.source = std::make_shared<HeldLines>(record.listing);
    } else {
      entry.listing = std::move(record.listing);
    }
    if (record.result) {
      entry.result = std::make_shared<const results::CommandResult>(std::move(*record.result));
    }
    entries.push_back(std::move(entry));
  }
  m_session->set_entries(std::move(entries));
  m_session->set_logbook(p.logbook());
  m_commands = session->commands;
  m_source = session->source;
  // Emptied when the session has no source, so the next save dialogs fall back to "session.tallix"
  // and "session-script.txt".
  m_opened_path = m_source ? qs(m_source->path) : QString();
  if (session->loaded) {
    // The summary and the group pop-up of the data, as after an Open; the listings
    // stay those of the session.
    if (first) {
      enable_data_commands();
    }
    QStringList lines;
    for (const auto& line : app::summary_lines(p.data())) {
      lines.push_back(qs(line));
    }
    QStringList groups;
    // Group choices are "1" to "g" and then "all"; with g = 3 the pop-up offers 1, 2, 3, all, and
    // with g = 0 only "all".
    for (Index j = 1; j <= p.data().g(); ++j) {
      groups.push_back(QString::number(j));
    }
    groups.push_back(QStringLiteral("all"));
    m_session->set_summary(app::summary_lines(p.data()), p.data().name);
    m_session->set_data({p.data().name, p.data().kind_file, static_cast<long long>(p.data().K()),
                         static_cast<long long>(p.data().g()), p.data().nsite, p.data().group != 0});
    m_panel->show_data();
    m_panel->set_summary(lines, groups);
  }
  m_panel->set_logbook(p.logbook());
  m_results->reload();
  update_undo_actions();
  update_title();
  statusBar()->showMessage(QStringLiteral("Session %1 opened").arg(QFileInfo(path).fileName()));
  // The file the data came from has changed since: the results are those of the data
  // saved with the session, which a script run on the file would not give again.
  if (m_source) {
    const auto now = app::file_checksum(m_source->path);
    if (!now) {
      m_port->message(app::Caption::Warning, " The data file of this session, " + m_source->path +
                                                 ", is not there any more. The session's data are "
                                                 "those it was saved with.");
    } else if (*now != m_source->checksum) {
      m_port->message(app::Caption::Warning, " The data file of this session, " + m_source->path +
                                                 ", has changed since it was opened. The session's "
                                                 "data are those it was saved with.");
    }
  }
  return true;
}

// Writes only the recorded commands with their answers, atomically; an error is reported and gives
// false.
bool MainWindow::save_script(const QString& path) {
  if (const Status written = write_file_atomic(path.toStdString(), app::session_script(m_commands)); !written.ok()) {
    m_port->message(app::Caption::Error, " " + written.error());
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Script saved to %1").arg(path));
  return true;
}

void MainWindow::ask_and_save_session() {
  if (busy()) {
    return;
  }
  // The dialog starts in the program's main folder, with a name proposed from the file the data
  // were opened from.
  const auto path = m_port->dialogs().save_file(
      this, {"Save the session", "*.tallix", m_program->maindir(),
             proposed(m_opened_path, QStringLiteral(".tallix"), QStringLiteral("session.tallix")).toStdString()});
  if (path) {
    save_session(qs(*path));
  }
}

void MainWindow::ask_and_open_session() {
  if (busy()) {
    return;
  }
  // The question about unwritten data comes first, before any file is chosen.
  if (!m_program->may_discard_data()) {
    return;
  }
  m_program->set_discard_agreed(true);
  const auto path = m_port->dialogs().open_file(this, {"Open a session", "*.tallix", m_program->maindir(), ""});
  if (path) {
    open_session(qs(*path));
  }
  m_program->set_discard_agreed(false);
}

void MainWindow::ask_and_save_script() {
  if (busy()) {
    return;
  }
  const auto path = m_port->dialogs().save_file(
      this,
      {"Save the session as a tallix-cli script", "*.txt", m_program->maindir(),
       proposed(m_opened_path, QStringLiteral("-script.txt"), QStringLiteral("session-script.txt")).toStdString()});
  if (path) {
    save_script(qs(*path));
  }
}

}  // namespace tallix::gui
