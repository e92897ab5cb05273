// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/trap_dep.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace tallix::transform {

namespace {

// by_age only changes where counts go: either g columns, or K*g columns where group l owns the K
// columns starting at K*l.
Histories split(const HistoryMatrix& X, const CountMatrix& effX, bool by_age) {
  assert(X.rows() == effX.rows());
  const Index K = X.cols();
  const Index g = effX.cols();
  // Every capture gives at most one piece (a pair per recapture, plus the last one).
  const Index bound = (X.array() != 0).count();
  Histories out;
  out.Y = HistoryMatrix::Zero(bound, K);
  out.effY = CountMatrix::Zero(bound, by_age ? K * g : g);

  std::vector<Index> caught;
  // next is the row being written; it stays within bound, and the rows left unused are cut off at
  // the end.
  Index next = 0;
  for (Index i = 0; i < X.rows(); ++i) {
    caught.clear();
    for (Index t = 0; t < K; ++t) {
      if (X(i, t) != 0) {
        caught.push_back(t);
      }
    }
    if (caught.empty()) {
      continue;
    }
    const Index first = caught.front();
    const auto put_counts = [&](Index row, Index release, auto count_of) {
      for (Index l = 0; l < g; ++l) {
        // Example: K 5, first capture 1, release 3 and group 1 give column 5*1 + 2 = 7; release -
        // first lies in 0..K-1, so the column stays inside group l's block.
        const Index col = by_age ? K * l + (release - first) : l;
        out.effY(row, col) = count_of(effX(i, l));
      }
    };
    for (size_t j = 0; j + 1 < caught.size(); ++j) {
      out.Y(next, caught[j]) = X(i, caught[j]);
      out.Y(next, caught[j + 1]) = X(i, caught[j + 1]);
      // Both 3 and -3 become -3; the zero test keeps 0 as a plain 0.0 instead of -0.0.
      put_counts(next, caught[j], [](double c) { return c == 0 ? 0.0 : -std::abs(c); });
      ++next;
    }
    if ((effX.row(i).array() > 0).any()) {
      const Index last = caught.back();
      out.Y(next, last) = X(i, last);
      // max(c, 0) turns the row's negative counts into 0 in this last piece.
      put_counts(next, last, [](double c) { return std::max(c, 0.0); });
      ++next;
    }
  }
  out.Y.conservativeResize(next, Eigen::NoChange);
  out.effY.conservativeResize(next, Eigen::NoChange);
  return out;
}

}  // namespace

Histories trap_split(const HistoryMatrix& X, const CountMatrix& effX) { return split(X, effX, false); }

Histories trap_split_by_age(const HistoryMatrix& X, const CountMatrix& effX) { return split(X, effX, true); }

}  // namespace tallix::transform
