#include "transform/group.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tallix::transform {

namespace {

bool same_history(const HistoryMatrix& X, Index a, Index b) {
  const Index K = X.cols();
  return K == 0 || std::memcmp(X.row(a).data(), X.row(b).data(), sizeof(std::int32_t) * K) == 0;
}

}  // namespace

std::vector<Index> sorted_history_order(const HistoryMatrix& X) {
  std::vector<Index> order(static_cast<size_t>(X.rows()));
  std::iota(order.begin(), order.end(), Index{0});
  const Index K = X.cols();
  std::stable_sort(order.begin(), order.end(), [&](Index a, Index b) {
    const std::int32_t* ra = X.row(a).data();
    const std::int32_t* rb = X.row(b).data();
    for (Index t = 0; t < K; ++t) {
      if (ra[t] != rb[t]) {
        return ra[t] < rb[t];
      }
    }
    return false;
  });
  return order;
}

Grouped group_data(const HistoryMatrix& X, const CountMatrix& effX) {
  const Index K = X.cols();
  const Index g = effX.cols();
  const std::vector<Index> order = sorted_history_order(X);

  // First pass sizes the output, second fills it: no row is copied twice.
  std::vector<Index> out_src;       // source row (first of its run) of each output row
  std::vector<char> out_negative;   // 1 for the row of negative sums
  std::vector<double> sums;         // g sums per output row
  out_src.reserve(order.size());
  out_negative.reserve(order.size());
  sums.reserve(order.size() * static_cast<size_t>(g));
  std::vector<double> pos(static_cast<size_t>(g)), neg(static_cast<size_t>(g));

  size_t i = 0;
  while (i < order.size()) {
    size_t j = i + 1;
    while (j < order.size() && same_history(X, order[i], order[j])) {
      ++j;
    }
    std::fill(pos.begin(), pos.end(), 0.0);
    std::fill(neg.begin(), neg.end(), 0.0);
    for (size_t r = i; r < j; ++r) {
      for (Index l = 0; l < g; ++l) {
        const double c = effX(order[r], l);
        if (c > 0) {
          pos[static_cast<size_t>(l)] += c;
        } else if (c < 0) {
          neg[static_cast<size_t>(l)] += c;
        }
      }
    }
    const auto nonzero = [](const std::vector<double>& v) {
      return std::any_of(v.begin(), v.end(), [](double c) { return c != 0; });
    };
    if (nonzero(pos)) {
      out_src.push_back(order[i]);
      out_negative.push_back(0);
      sums.insert(sums.end(), pos.begin(), pos.end());
    }
    if (nonzero(neg)) {
      out_src.push_back(order[i]);
      out_negative.push_back(1);
      sums.insert(sums.end(), neg.begin(), neg.end());
    }
    i = j;
  }

  Grouped out;
  const Index n = static_cast<Index>(out_src.size());
  out.Y.resize(n, K);
  out.effY.resize(n, g);
  for (Index r = 0; r < n; ++r) {
    out.Y.row(r) = X.row(out_src[static_cast<size_t>(r)]);
    for (Index l = 0; l < g; ++l) {
      out.effY(r, l) = sums[static_cast<size_t>(r * g + l)];
    }
  }
  return out;
}

Grouped ungroup_data(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  const Index N = X.rows();
  const Index g = effX.cols();
  const auto animals = [&](Index row, Index l) { return static_cast<Index>(std::llround(std::abs(effX(row, l)))); };

  // Blocks of one row or of a pair of equal rows, and the output rows each one needs.
  struct Block {
    Index row;
    Index size;   // 1 or 2 input rows
    Index height; // output rows
  };
  std::vector<Block> blocks;
  Index total = 0;
  for (Index r = 0; r < N;) {
    const Index size = (r + 1 < N && same_history(X, r, r + 1)) ? 2 : 1;
    Index height = 0;
    for (Index l = 0; l < g; ++l) {
      Index n = 0;
      for (Index q = r; q < r + size; ++q) {
        n += animals(q, l);
      }
      height = std::max(height, n);
    }
    blocks.push_back({r, size, height});
    total += height;
    r += size;
  }

  Grouped out;
  out.Y.resize(total, X.cols());
  out.effY = CountMatrix::Zero(total, g);
  Index r0 = 0;
  for (const Block& b : blocks) {
    // Both rows of a pair hold the same history.
    for (Index k = 0; k < b.height; ++k) {
      out.Y.row(r0 + k) = X.row(b.row);
    }
    for (Index l = 0; l < g; ++l) {
      Index at = r0;
      for (Index q = b.row; q < b.row + b.size; ++q) {
        const double sign = effX(q, l) > 0 ? 1.0 : -1.0;
        for (Index n = animals(q, l); n > 0; --n) {
          out.effY(at++, l) = sign;
        }
      }
    }
    r0 += b.height;
  }
  return out;
}

}  // namespace tallix::transform
