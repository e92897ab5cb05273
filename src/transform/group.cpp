// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/group.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>

namespace tallix::transform {

namespace {

// Histories in sorted order, with their packed keys in the same order: equal keys mean
// equal histories, so runs of equal histories are found by reading the keys in sequence.
struct SortedHistories {
  std::vector<Index> order;         // row of X at each sorted position
  std::vector<std::uint64_t> keys;  // W words per sorted position
  Index W = 0;
};

// Sorts keys (one word per row, used_bits significant bits) in place, stable, with a
// least-significant-digit radix sort of 11 bits per pass; order receives the row of each
// sorted key. Key and row travel together, so every pass reads and writes in sequence.
void radix_sort(std::vector<std::uint64_t>& keys, std::vector<Index>& order, int used_bits) {
  constexpr int k_digit_bits = 11;
  constexpr size_t k_buckets = size_t{1} << k_digit_bits;
  const size_t n = keys.size();
  std::vector<std::pair<std::uint64_t, Index>> items(n), next(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = {keys[i], static_cast<Index>(i)};
  }
  std::vector<size_t> start(k_buckets);
  for (int shift = 0; shift < used_bits; shift += k_digit_bits) {
    const auto digit = [&](const std::pair<std::uint64_t, Index>& item) {
      return static_cast<size_t>((item.first >> shift) & (k_buckets - 1));
    };
    std::fill(start.begin(), start.end(), 0);
    for (const auto& item : items) {
      ++start[digit(item)];
    }
    // A digit that every key shares does not reorder anything.
    if (std::find(start.begin(), start.end(), n) != start.end()) {
      continue;
    }
    size_t sum = 0;
    for (size_t& c : start) {
      const size_t count = c;
      c = sum;
      sum += count;
    }
    for (const auto& item : items) {
      next[start[digit(item)]++] = item;
    }
    items.swap(next);
  }
  for (size_t i = 0; i < n; ++i) {
    keys[i] = items[i].first;
    order[i] = items[i].second;
  }
}

// Each history packed into W 64-bit words, the earliest occasion in the highest bits
// and as many bits per occasion as the largest site needs, so that comparing the words
// in turn compares the histories lexicographically; a single word (20 single-site
// occasions, or 10 occasions of 3 sites...) is radix-sorted in a few linear passes.
// Preconditions: X has rows and columns.
SortedHistories sort_packed(const HistoryMatrix& X) {
  const Index N = X.rows();
  const Index K = X.cols();
  const int bits = std::max(1, static_cast<int>(std::bit_width(static_cast<std::uint32_t>(X.maxCoeff()))));
  const Index per_word = 64 / bits;
  SortedHistories s;
  s.W = (K + per_word - 1) / per_word;
  const Index W = s.W;
  std::vector<std::uint64_t> keys(static_cast<size_t>(N * W));
  for (Index i = 0; i < N; ++i) {
    const State* row = X.row(i).data();
    for (Index w = 0; w < W; ++w) {
      std::uint64_t key = 0;
      for (Index t = w * per_word; t < std::min(K, (w + 1) * per_word); ++t) {
        key = (key << bits) | static_cast<std::uint64_t>(row[t]);
      }
      keys[static_cast<size_t>(i * W + w)] = key;
    }
  }

  std::vector<Index> order(static_cast<size_t>(N));
  if (W == 1) {
    radix_sort(keys, order, static_cast<int>(K) * bits);
    s.keys = std::move(keys);
    s.order = std::move(order);
    return s;
  }
  // Long histories or many sites: a comparison sort on the words, ties broken by row
  // number (the order of a stable sort).
  std::iota(order.begin(), order.end(), Index{0});
  std::sort(order.begin(), order.end(), [&](Index a, Index b) {
    const std::uint64_t* ka = keys.data() + a * W;
    const std::uint64_t* kb = keys.data() + b * W;
    for (Index w = 0; w < W; ++w) {
      if (ka[w] != kb[w]) {
        return ka[w] < kb[w];
      }
    }
    return a < b;
  });
  s.keys.resize(keys.size());
  for (Index p = 0; p < N; ++p) {
    const Index row = order[static_cast<size_t>(p)];
    std::copy_n(keys.begin() + row * W, W, s.keys.begin() + p * W);
  }
  s.order = std::move(order);
  return s;
}

}  // namespace

std::vector<Index> sorted_history_order(const HistoryMatrix& X) {
  const Index K = X.cols();
  if (X.rows() >= 2 && K > 0) {
    return sort_packed(X).order;
  }
  // Too small to sort: nothing to pack.
  std::vector<Index> order(static_cast<size_t>(X.rows()));
  std::iota(order.begin(), order.end(), Index{0});
  std::stable_sort(order.begin(), order.end(), [&](Index a, Index b) {
    const State* ra = X.row(a).data();
    const State* rb = X.row(b).data();
    return std::lexicographical_compare(ra, ra + K, rb, rb + K);
  });
  return order;
}

Expected<Grouped> group_data(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  const Index K = X.cols();
  const Index g = effX.cols();
  SortedHistories sorted;
  if (X.rows() >= 2 && K > 0) {
    sorted = sort_packed(X);
  } else {
    sorted.order = sorted_history_order(X);
  }
  const std::vector<Index>& order = sorted.order;
  const Index W = sorted.W;
  const auto same_at = [&](size_t p, size_t q) {
    if (W == 0) {
      return same_history(X, order[p], order[q]);
    }
    return std::equal(sorted.keys.begin() + static_cast<Index>(p) * W,
                      sorted.keys.begin() + static_cast<Index>(p + 1) * W,
                      sorted.keys.begin() + static_cast<Index>(q) * W);
  };

  // First pass sizes the output, second fills it: no row is copied twice.
  std::vector<Index> out_src;  // source row (first of its run) of each output row
  std::vector<Count> sums;     // g sums per output row
  out_src.reserve(order.size());
  sums.reserve(order.size() * static_cast<size_t>(g));
  std::vector<Count> pos(static_cast<size_t>(g)), neg(static_cast<size_t>(g));

  size_t i = 0;
  while (i < order.size()) {
    size_t j = i + 1;
    while (j < order.size() && same_at(i, j)) {
      ++j;
    }
    std::fill(pos.begin(), pos.end(), 0);
    std::fill(neg.begin(), neg.end(), 0);
    for (size_t r = i; r < j; ++r) {
      for (Index l = 0; l < g; ++l) {
        const Count c = effX(order[r], l);
        Count& sum = c > 0 ? pos[static_cast<size_t>(l)] : neg[static_cast<size_t>(l)];
        if (__builtin_add_overflow(sum, c, &sum)) {
          return Error{" The counts of a history of group " + std::to_string(l + 1) +
                       " add up to more than a whole number of 64 bits holds: the data are left as they were"};
        }
      }
    }
    const auto nonzero = [](const std::vector<Count>& v) {
      return std::any_of(v.begin(), v.end(), [](Count c) { return c != 0; });
    };
    if (nonzero(pos)) {
      out_src.push_back(order[i]);
      sums.insert(sums.end(), pos.begin(), pos.end());
    }
    if (nonzero(neg)) {
      out_src.push_back(order[i]);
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
  const auto animals = [&](Index row, Index l) { return static_cast<Index>(std::abs(effX(row, l))); };

  // Blocks of one row or of a pair of equal rows, and the output rows each one needs.
  struct Block {
    Index row;
    Index size;    // 1 or 2 input rows
    Index height;  // output rows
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
        const Count sign = effX(q, l) > 0 ? 1 : -1;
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
