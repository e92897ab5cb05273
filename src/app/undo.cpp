// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/undo.hpp"

#include <utility>

namespace tallix::app {

// Shapes are compared before X and effX themselves, and && stops at the first difference, so the
// element comparison only runs on matrices of the same size.
bool same_data(const data::HistorySet& a, const data::HistorySet& b) {
  return a.X.rows() == b.X.rows() && a.X.cols() == b.X.cols() && a.effX.rows() == b.effX.rows() &&
         a.effX.cols() == b.effX.cols() && a.nsite == b.nsite && a.group == b.group && a.name == b.name &&
         a.kind_file == b.kind_file && a.group_names == b.group_names && a.X == b.X && a.effX == b.effX;
}

// Takes a version from m_next, unlike any earlier one, and makes it the written one, so
// unwritten() is false until the next change.
void UndoLog::opened() {
  m_states.clear();
  m_redo.clear();
  m_has_pending = false;
  m_pending = State{};
  m_version = m_next++;
  m_written = m_version;
  ++m_opened;
}

void UndoLog::restore(data::HistorySet& data, Lines& logbook) {
  // Without a pending copy from before() there is nothing to put back, and data and logbook stay
  // as they are.
  if (!m_has_pending) {
    return;
  }
  m_has_pending = false;
  data = std::move(m_pending.data);
  logbook = std::move(m_pending.logbook);
  m_pending = State{};
}

void UndoLog::before(const data::HistorySet& data, const Lines& logbook, std::string label) {
  // Keeps whole copies, with the version held now, so that an Undo to this state also gives back
  // its version.
  m_pending = State{data, logbook, m_version, std::move(label)};
  m_has_pending = true;
}

void UndoLog::after(const data::HistorySet& data, const Lines& logbook) {
  if (!m_has_pending) {
    return;
  }
  m_has_pending = false;
  // A command that changed nothing leaves no undo level and keeps the version, so unwritten() does
  // not change either.
  if (same_data(m_pending.data, data) && m_pending.logbook == logbook) {
    m_pending = State{};
    return;
  }
  m_states.push_back(std::move(m_pending));
  m_pending = State{};
  // With k_levels at 20, the 21st kept state pushes out the oldest.
  if (m_states.size() > k_levels) {
    m_states.pop_front();
  }
  // A new change starts another line of states, so what Redo could put back is dropped.
  m_redo.clear();
  m_version = m_next++;
}

bool UndoLog::undo(data::HistorySet& data, Lines& logbook) {
  if (m_states.empty()) {
    return false;
  }
  State& last = m_states.back();
  // The state left for Redo carries the label of the command being taken back, so redo_label()
  // names the command Redo does again.
  m_redo.push_back(State{std::move(data), std::move(logbook), m_version, last.label});
  data = std::move(last.data);
  logbook = std::move(last.logbook);
  // Taking back the version means that undoing to the state last written makes unwritten() false
  // again.
  m_version = last.version;
  m_states.pop_back();
  return true;
}

bool UndoLog::redo(data::HistorySet& data, Lines& logbook) {
  if (m_redo.empty()) {
    return false;
  }
  State& next = m_redo.back();
  m_states.push_back(State{std::move(data), std::move(logbook), m_version, next.label});
  data = std::move(next.data);
  logbook = std::move(next.logbook);
  m_version = next.version;
  m_redo.pop_back();
  return true;
}

}  // namespace tallix::app
