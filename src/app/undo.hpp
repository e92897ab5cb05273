// SPDX-License-Identifier: GPL-3.0-or-later
// What Undo puts back: the data set and the log-book as they were before each command
// that changed the data, several levels deep, named after that command; what Redo puts
// back after an Undo; and whether the data now held differ from the data last opened or
// written (the question before they are discarded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "common/types.hpp"
#include "data/history_set.hpp"

namespace tallix::app {

class UndoLog {
 public:
  // How many earlier states are kept; the oldest is dropped beyond that.
  static constexpr std::size_t k_levels = 20;

  // A new data set was opened: nothing to undo, nothing unwritten.
  void opened();

  // The data held are now in a file.
  void written() { m_written = m_version; }

  // A command (named `label`, as its menu entry reads) is about to run on `data` and
  // `logbook`: keep a copy to compare with.
  void before(const data::HistorySet& data, const Lines& logbook, std::string label = {});

  // The command has run: when it changed the data set or the log-book, the copy kept
  // by before() becomes the state Undo returns to, and nothing is left to redo. Drops the
  // copy in any case.
  void after(const data::HistorySet& data, const Lines& logbook);

  // The command was stopped: puts the copy kept by before() back into data and logbook.
  void restore(data::HistorySet& data, Lines& logbook);

  // How many data sets were opened, to tell a successful Open.
  std::uint64_t opened_count() const { return m_opened; }
  // Identifies the data set held: another value after an Open, a change, an Undo or a Redo.
  std::uint64_t version() const { return m_version; }

  bool can_undo() const { return !m_states.empty(); }
  bool can_redo() const { return !m_redo.empty(); }
  std::size_t levels() const { return m_states.size(); }

  // The command Undo takes back and the one Redo does again ("Recode strata"); empty
  // when there is none.
  std::string undo_label() const { return m_states.empty() ? std::string() : m_states.back().label; }
  std::string redo_label() const { return m_redo.empty() ? std::string() : m_redo.back().label; }

  // Puts the last kept state into data and logbook, keeping the state left for Redo;
  // false when there is none.
  bool undo(data::HistorySet& data, Lines& logbook);
  // Puts back the state the last Undo left; false when there is none.
  bool redo(data::HistorySet& data, Lines& logbook);

  // True when the data were changed since they were opened or last written.
  bool unwritten() const { return m_version != m_written; }

 private:
  struct State {
    data::HistorySet data;
    Lines logbook;
    std::uint64_t version = 0;
    std::string label;  // the command that changed this state
  };

  std::deque<State> m_states;
  std::deque<State> m_redo;
  State m_pending;
  bool m_has_pending = false;
  std::uint64_t m_version = 0;  // identifies the data held
  std::uint64_t m_written = 0;  // the version last opened or written
  std::uint64_t m_next = 1;
  std::uint64_t m_opened = 0;
};

// True when two data sets hold the same histories, counts and description.
bool same_data(const data::HistorySet& a, const data::HistorySet& b);

}  // namespace tallix::app
