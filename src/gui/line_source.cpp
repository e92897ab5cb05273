// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/line_source.hpp"

#include <vector>

#include "app/program.hpp"

namespace tallix::gui {

// The row and occasion counts are fixed here, so size() stays the same after detach() or
// release().
HistoryLines::HistoryLines(const data::HistorySet& data) : m_live(&data), m_rows(data.N()), m_occasions(data.K()) {}

// A second call returns at once. After release() nothing is copied, and lines stay empty.
void HistoryLines::detach() {
  if (m_live == nullptr) {
    return;
  }
  const data::HistorySet& data = *m_live;
  m_counts = data.effX;
  m_sites = data.X;
  m_copied = true;
  m_live = nullptr;
}

std::string HistoryLines::line(std::size_t index) const {
  if (m_live != nullptr) {
    return app::history_line(*m_live, static_cast<Index>(index));
  }
  if (!m_copied) {
    return {};
  }
  // A line is a header at index 0, then statement index - 1: its site for each occasion followed
  // by its count columns.
  const Index columns = m_occasions + m_counts.cols();
  if (index == 0) {
    return app::history_header_line(columns);
  }
  const Index i = static_cast<Index>(index) - 1;
  std::vector<Count> row(static_cast<std::size_t>(columns));
  for (Index t = 0; t < m_occasions; ++t) {
    row[static_cast<std::size_t>(t)] = m_sites(i, t);
  }
  for (Index l = 0; l < m_counts.cols(); ++l) {
    row[static_cast<std::size_t>(m_occasions + l)] = m_counts(i, l);
  }
  return app::history_values_line(row);
}

Lines all_lines(const LineSource& source) {
  Lines lines;
  lines.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    lines.push_back(source.line(i));
  }
  return lines;
}

}  // namespace tallix::gui
