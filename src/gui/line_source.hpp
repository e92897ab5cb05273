// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a listing, made one by one when they are needed: the History listing of a
// large file is shown without building half a million strings first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/types.hpp"
#include "data/history_set.hpp"

namespace tallix::gui {

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t size() const = 0;
  virtual std::string line(std::size_t index) const = 0;
};

// Lines held as they are.
class HeldLines : public LineSource {
 public:
  explicit HeldLines(Lines lines) : m_lines(std::move(lines)) {}
  std::size_t size() const override { return m_lines.size(); }
  std::string line(std::size_t index) const override { return m_lines[index]; }

 private:
  Lines m_lines;
};

// The History listing of a data set, each line made when asked for. At first it reads
// the data set it was made from, as long as that does not change: opening a large file
// copies nothing for its listing. detach() takes its own copy before the data set may
// change (before the next command). Used on one thread at a time; the data set must
// outlive it or its release().
class HistoryLines : public LineSource {
 public:
  explicit HistoryLines(const data::HistorySet& data);
  std::size_t size() const override { return static_cast<std::size_t>(m_rows) + 1; }
  std::string line(std::size_t index) const override;

  // Takes a copy of the histories and counts and reads the data set no more.
  void detach();
  // The data set goes away with no copy taken (the program ends): lines are empty.
  void release() { m_live = nullptr; }

 private:
  const data::HistorySet* m_live;  // the data set read until detach() or release()
  Index m_rows = 0;
  Index m_occasions = 0;
  HistoryMatrix m_sites;  // after detach()
  CountMatrix m_counts;
  bool m_copied = false;
};

// Every line of a source.
Lines all_lines(const LineSource& source);

}  // namespace tallix::gui
