// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/line_source.hpp"

#include "app/program.hpp"

namespace tallix::gui {

std::string HistoryLines::line(std::size_t index) const {
  return app::history_line(m_data, static_cast<Index>(index));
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
