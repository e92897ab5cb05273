// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/histories.hpp"

namespace tallix::transform {

Histories select_rows(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Index>& rows) {
  Histories out;
  // Sized from rows, so an index may repeat, and an empty list gives zero rows while keeping the
  // column counts of X and effX.
  out.Y.resize(static_cast<Index>(rows.size()), X.cols());
  out.effY.resize(static_cast<Index>(rows.size()), effX.cols());
  for (size_t r = 0; r < rows.size(); ++r) {
    out.Y.row(static_cast<Index>(r)) = X.row(rows[r]);
    out.effY.row(static_cast<Index>(r)) = effX.row(rows[r]);
  }
  return out;
}

}  // namespace tallix::transform
