// Exact test of independence for r x c tables (Fisher's test extended to r x c tables):
// every table with the observed row and column totals is enumerated and the
// hypergeometric probabilities of those no more probable than the observed table are
// added up. The enumeration pieces are public so that other exact tests can share them.
#pragma once

#include <span>
#include <vector>

#include "common/types.hpp"

namespace tallix::gof {

// A table of whole counts, column-major.
using CountTable = Eigen::Matrix<long long, Eigen::Dynamic, Eigen::Dynamic>;

// What one enumeration works on: the dimensions and totals of the observed table.
// The free cells are the x (C-1) upper-left block, numbered k = 0..mf-1 in column
// order; their values z determine the whole table.
struct ExactContext {
  int R = 0;
  int C = 0;
  std::vector<long long> nr;  // row totals
  std::vector<long long> nc;  // column totals
  long long N = 0;            // grand total
  int free_cells() const { return (R - 1) * (C - 1); }
};

// The context of a table of whole counts >= 0 (R >= 2, C >= 2).
ExactContext exact_context(const Mat& X);

// Row i and column j (0-based) of free cell k (0-based, column order):
// i = k mod, j = k div.
struct Cell {
  int i = 0;
  int j = 0;
};
Cell ind(const ExactContext& ctx, int k);

// The range of free cell (i, j) given the values z of the free cells before it in column
// order (later entries of z are not read). With the block Y = z as x (C-1):
//   sij = sum Y(i' < i, j), sr = sum nr(i' < i), tij = sum Y(i, j' < j),
//   sc = sum nc(j' < j), ss = sum Y(i' < i, j' < j),
//   lower = max(0, (nc(j) - sij) + (nr(i) - tij) + (sr + sc - ss - N)),
//   upper = min(nc(j) - sij, nr(i) - tij).
struct Bounds {
  long long lower = 0;
  long long upper = 0;
};
Bounds luij(const ExactContext& ctx, std::span<const long long> z, Cell cell);

// The R x C table whose free block is z (column order) and whose last row and column
// follow from the totals; the corner is N minus every other cell.
CountTable complete(const ExactContext& ctx, std::span<const long long> z);

// log(n!) for n = 0..n_max, as the running sum log 1 + log 2 + ... + log n.
std::vector<double> log_factorials(long long n_max);

// log(prod nr! prod nc! / N!) = (sum_i logfact(nr_i) + sum_j logfact(nc_j)) - logfact(N),
// summed in that order.
double log_margins(const ExactContext& ctx, const std::vector<double>& logfact);

// Hypergeometric probability of a table T with the context's totals,
// exp(log_margins - S(T)), where S(T) sums logfact(T(i,j)) column by column (each column
// from top to bottom, then the column sums from left to right). The order is part of
// the result: the exact test compares these values without tolerance.
double table_probability(const CountTable& T, const std::vector<double>& logfact, double log_margins);

struct ExactTest {
  double p_value = 0;    // sum of F(T) over the tables T with F(T) <= F(X)
  long long tables = 0;  // tables enumerated
};

// Exact p-value of the table X (whole counts >= 0, R >= 2 and C >= 2, every row and
// column total positive). The tables are enumerated in lexicographic order of their free
// cells (the first free cell varies slowest), each exactly once; their probabilities are
// compared with the observed one exactly as computed, with no tolerance, and accumulated
// in that order (the observed table always counts). Nothing is stored per table.
ExactTest exactgn(const Mat& X);

}  // namespace tallix::gof
