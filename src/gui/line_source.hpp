// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a listing, made one by one when they are needed: the History listing of a
// large file is shown without building half a million strings first.
#pragma once

#include <cstddef>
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

// The History listing of a copy of a data set, each line made when asked for.
class HistoryLines : public LineSource {
 public:
  explicit HistoryLines(data::HistorySet data) : m_data(std::move(data)) {}
  std::size_t size() const override { return static_cast<std::size_t>(m_data.N()) + 1; }
  std::string line(std::size_t index) const override;

 private:
  data::HistorySet m_data;
};

// Every line of a source.
Lines all_lines(const LineSource& source);

}  // namespace tallix::gui
