// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/console.hpp"

#include <algorithm>

#include "common/text.hpp"

namespace tallix::gofms {

// Works in two passes: the first formats every entry once with num2str and records the widest, the
// second pads each entry to one common field. For example, a widest entry of "12.5" (4 characters)
// gives a field of max(7, 6) = 7, so "3" is preceded by six spaces.
Lines named_matrix_lines(const std::string& name, const Mat& M) {
  Lines out{name + " =", ""};
  if (M.size() == 0) {
    out.emplace_back("     []");
    out.emplace_back("");
    return out;
  }
  // The cells are stored row-major, with entry (i, j) at i * cols + j, so the second pass reads
  // back the same strings the first pass measured.
  std::vector<std::string> cells(static_cast<size_t>(M.size()));
  size_t widest = 0;
  for (Index i = 0; i < M.rows(); ++i) {
    for (Index j = 0; j < M.cols(); ++j) {
      auto& cell = cells[static_cast<size_t>(i * M.cols() + j)];
      cell = num2str(M(i, j));
      widest = std::max(widest, cell.size());
    }
  }
  const size_t field = std::max<size_t>(widest + 3, 6);
  for (Index i = 0; i < M.rows(); ++i) {
    std::string line;
    for (Index j = 0; j < M.cols(); ++j) {
      const auto& cell = cells[static_cast<size_t>(i * M.cols() + j)];
      line.append(field - cell.size(), ' ');
      line += cell;
    }
    out.push_back(std::move(line));
  }
  out.emplace_back("");
  return out;
}

void show_matrix(const Console& console, const std::string& name, const Mat& M) {
  // An empty callback means there is no console; returning here also skips formatting the matrix.
  if (!console) {
    return;
  }
  for (const auto& line : named_matrix_lines(name, M)) {
    console(line);
  }
}

}  // namespace tallix::gofms
