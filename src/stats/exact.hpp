// SPDX-License-Identifier: GPL-3.0-or-later
// The exact test of independence of an R x C table (Fisher's test extended to R x C
// tables): every table with the observed row and column totals is enumerated and the
// hypergeometric probabilities of those no more probable than the observed one are added
// up. One enumerator serves every exact test of the program; the tests' own rules (empty
// margins, a bound on the tables) are in their wrappers.
//
// Tables are enumerated through their free part, the upper-left x (C-1) block,
// whose m = (R-1)(C-1) cells are numbered k = 0..m-1 in column order (down the first
// column, then down the second, ...); z holds their values in that order. The totals fix
// the last row and the last column.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "common/types.hpp"

namespace tallix::stats {

// A table of whole counts, column-major.
using CountTable = Eigen::Matrix<long long, Eigen::Dynamic, Eigen::Dynamic>;

// What one enumeration works on: the dimensions and totals of the observed table.
struct ExactContext {
  int R = 0;
  int C = 0;
  std::vector<long long> nr;  // row totals
  std::vector<long long> nc;  // column totals
  long long N = 0;            // grand total
  int free_cells() const { return (R - 1) * (C - 1); }
};

// The table of whole counts >= 0 held in X (each entry rounded to the nearest integer).
CountTable count_table(const Mat& X);

// The context of a table of whole counts >= 0 (R >= 2, C >= 2).
ExactContext exact_context(const CountTable& X);

// Row i and column j (0-based) of free cell k (0-based, column order):
// i = k mod, j = k div.
struct Cell {
  int i = 0;
  int j = 0;
};
Cell free_cell(const ExactContext& ctx, int k);

// The range of free cell (i, j) given the values z of the free cells before it in column
// order (its own value and later entries of z are not read). With the block Y = z as
// x (C-1):
//   sij = sum Y(i' < i, j), sr = sum nr(i' < i), tij = sum Y(i, j' < j),
//   sc = sum nc(j' < j), ss = sum Y(i' < i, j' < j),
//   lower = max(0, (nc(j) - sij) + (nr(i) - tij) + (sr + sc - ss - N)),
//   upper = min(nc(j) - sij, nr(i) - tij).
struct Bounds {
  long long lower = 0;
  long long upper = 0;
};
Bounds cell_bounds(const ExactContext& ctx, std::span<const long long> z, Cell cell);

// The R x C table whose free block is z (column order) and whose last row and column
// follow from the totals; the corner is N minus every other cell.
CountTable complete(const ExactContext& ctx, std::span<const long long> z);

// log(n!) for n = 0..n_max. Up to k_log_factorial_table entries, a table of running sums
// log 1 + log 2 + ... + log n, the values every listing has been computed with; beyond
// that, lgamma(n + 1) for every n (no table sized by the count: a count of 10^9 costs
// nothing to prepare). One enumeration uses one rule throughout, so its probabilities
// stay comparable with each other.
inline constexpr long long k_log_factorial_table = 1LL << 20;
class LogFactorial {
 public:
  explicit LogFactorial(long long n_max);
  double operator()(long long n) const;
  bool tabulated() const { return !m_table.empty(); }

 private:
  std::vector<double> m_table;
};

// log(prod nr! prod nc! / N!) = (sum_i logfact(nr_i) + sum_j logfact(nc_j)) - logfact(N),
// summed in that order.
double log_margins(const ExactContext& ctx, const LogFactorial& logfact);

// Hypergeometric probability of a table T with the context's totals,
// exp(log_margins - S(T)), where S(T) sums logfact(T(i,j)) column by column (each column
// from top to bottom, then the column sums from left to right).
double table_probability(const CountTable& T, const LogFactorial& logfact, double log_margins);

// Two tables that are exactly equally probable get computed probabilities that differ in
// their last bits, depending on the order in which the log-factorials were summed. A table
// counts as "no more probable than the observed one" when its probability is at most the
// observed one times this factor, so that such ties always count (a relative tolerance far
// below any real difference between two hypergeometric probabilities of the tables the
// tests enumerate). Every comparison of exact-test probabilities uses it.
inline constexpr double k_tie_tolerance = 1 + 1e-7;
inline constexpr std::int64_t k_no_table_bound = std::numeric_limits<std::int64_t>::max();

struct ExactEnumeration {
  double p_value = 0;       // sum of F(T) over the tables T with F(T) <= F(X) (1 + 1e-7), at most 1
  std::int64_t tables = 0;  // tables enumerated
  bool completed = true;    // false when max_tables tables were enumerated and more remained
};

// Exact p-value of the table X (whole counts >= 0, R >= 2 and C >= 2, every row and
// column total positive). The tables are enumerated in lexicographic order of their free
// cells (the first free cell varies slowest), each exactly once; their probabilities are
// compared with the observed one within the relative tie tolerance k_tie_tolerance and
// accumulated in that order (the observed table always counts). Nothing is stored per table. When a
// table beyond the first max_tables would be enumerated, the enumeration stops with
// completed = false and p_value 0.
ExactEnumeration exact_independence(const CountTable& X, std::int64_t max_tables = k_no_table_bound);

}  // namespace tallix::stats
