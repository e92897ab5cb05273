// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/line_source.hpp"

#include <vector>

#include "app/program.hpp"

namespace tallix::gui {

namespace {

// Copies n sites to one byte each; false when one of them does not fit in a byte. Blocks
// of 16 with no aliasing between the two arrays, so that the compiler makes vector code
// of it at -O2.
bool narrow_sites(const std::int32_t* __restrict x, std::uint8_t* __restrict out, std::size_t n) {
  constexpr std::size_t k_block = 16;
  std::uint32_t high = 0;  // the bits above the lowest byte of any site (negative ones too)
  std::size_t k = 0;
  for (; k + k_block <= n; k += k_block) {
    for (std::size_t j = 0; j < k_block; ++j) {
      high |= static_cast<std::uint32_t>(x[k + j]) >> 8;
      out[k + j] = static_cast<std::uint8_t>(x[k + j]);
    }
  }
  for (; k < n; ++k) {
    high |= static_cast<std::uint32_t>(x[k]) >> 8;
    out[k] = static_cast<std::uint8_t>(x[k]);
  }
  return high == 0;
}

}  // namespace

HistoryLines::HistoryLines(const data::HistorySet& data) : m_live(&data), m_rows(data.N()), m_occasions(data.K()) {}

void HistoryLines::detach() {
  if (m_live == nullptr) {
    return;
  }
  const data::HistorySet& data = *m_live;
  m_counts = data.effX;
  const std::size_t n = static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_occasions);
  // Not value-initialised: every byte is written.
  m_sites.reset(new std::uint8_t[n]);
  if (!narrow_sites(data.X.data(), m_sites.get(), n)) {
    m_sites.reset();
    m_wide_sites = data.X;
  }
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
  const Index columns = m_occasions + m_counts.cols();
  if (index == 0) {
    return app::history_header_line(columns);
  }
  const Index i = static_cast<Index>(index) - 1;
  std::vector<double> row(static_cast<std::size_t>(columns));
  for (Index t = 0; t < m_occasions; ++t) {
    row[static_cast<std::size_t>(t)] =
        m_sites ? m_sites[static_cast<std::size_t>(i * m_occasions + t)] : m_wide_sites(i, t);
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
