// Exact test of independence for an R x C table of counts (Fisher's test generalised to
// R x C tables): every table with the observed row and column totals is enumerated, and
// the p-value is the total hypergeometric probability of the tables no more probable than
// the observed one.
//
// Tables are enumerated through their free part, the upper-left x (C-1) block,
// whose m = (R-1)(C-1) cells are numbered 0..m-1 in column order (down the first column,
// then down the second, ...); z holds their values in that order. The margins fix the last
// row and the last column.
#pragma once

#include <cstdint>

#include "common/types.hpp"

namespace tallix::gofms {

// Largest number of tables the exact test enumerates before giving up.
inline constexpr std::int64_t k_max_exact_tables = 100'000'000;

// Row and column (0-based) of free cell k (0-based) of a table with R rows:
// i = k mod, j = k div. Precondition: R >= 2, k >= 0.
struct CellIndex {
  Index i;
  Index j;
};
CellIndex orrind(Index k, Index R);

// Range [lower, upper] of free cell (i, j) given the values in z of the free cells that
// come before it in column order (its own value and later ones are not read):
//   sij = sum of Y(0..i-1, j), sr = sum of nr(0..i-1),
//   tij = sum of Y(i, 0..j-1), sc = sum of nc(0..j-1),
//   ss  = sum of Y(0..i-1, 0..j-1),
//   lower = max(0, (nc(j) - sij) + (nr(i) - tij) + (sr + sc - ss - N)),
//   upper = min(nc(j) - sij, nr(i) - tij),
// with Y the free block x (C-1) read from z in column order.
struct CellRange {
  double lower;
  double upper;
};
CellRange orrluij(const Vec& z, Index i, Index j, Index R, const Vec& nr, const RowVec& nc, double N);

// The R x C table whose free block is Y ((R-1) x (C-1)) and whose margins are nr, nc, N:
// T(R-1, j) = nc(j) - sum_i Y(i, j), T(i, C-1) = nr(i) - sum_j Y(i, j),
// T(R-1, C-1) = N - (sum of all other cells).
Mat orrcomplete(const Mat& Y, const Vec& nr, const RowVec& nc, double N);

struct ExactResult {
  double p_value = 0;     // PF: total probability of the tables with probability <= that of X
  double df = 0;          // m = (R-1)(C-1), or 0 when X has an empty row or column
  bool completed = true;  // false when the enumeration stopped at max_tables (no result)
};

// Exact p-value of X (R x C whole counts >= 0, R >= 2, C >= 2). When some row or column
// total is 0 the result is {0, 0} without enumeration. Otherwise each table T with the
// margins of X has probability exp(CONST - S(T)) with
//   CONST = sum_i log(nr_i!) + sum_j log(nc_j!) - log(N!),
//   S(T)  = sum of log(T_ij!) column by column (log n! as a running sum of logs),
// and PF = sum, in the order of enumeration (lexicographic in z), of the probabilities
// that are <= that of X, compared exactly as computed (no tolerance; X always counts).
// When more than max_tables tables would be enumerated, the test stops and returns
// completed = false.
ExactResult orrexactgn(const Mat& X, std::int64_t max_tables = k_max_exact_tables);

}  // namespace tallix::gofms
