// Small numeric tools shared by the multistate tests (Test3G, WBWA, Test M) and their
// summaries: chi-square tails, the Pearson test of independence, expected values under
// independence, the chi-square value of a p-value, and grouping of histories.
#pragma once

#include <vector>

#include "common/types.hpp"

namespace tallix::gofms {

// Upper tail of the chi-square distribution: y = 1 - P(df/2, x/2), P the regularised
// lower incomplete gamma function. df = 0 gives NaN (a sum of components without any
// degree of freedom has no p-value); x <= 0 gives 1 for df > 0.
double khisquare(double x, double df);

// Lower tail (the distribution function) of the chi-square distribution:
// P = P(v/2, X2/2). X2 <= 0 gives 0; v <= 0 or NaN arguments give NaN.
double chisquared_prob(double X2, double v);

// Pearson test of independence of a table M (r x c).
struct ChiResult {
  double statistic = 0;  // sum over the kept cells of (M - T)^2 / T
  double p_value = 0;    // khisquare(statistic, df)
  double df = 0;         // (kept rows - 1) * (kept columns - 1)
};

// Kept rows and columns are those with a positive total; T = ML(r) * MC(c) / N with N the
// grand total. When fewer than two rows or two columns are kept, df = 0 and the result is
// {0, 0, 0}. Never fails.
ChiResult chi2(const Mat& M);

// Expected values under independence: cell (i, j) = ML(i) * MC(j) / T with T the sum of
// all cells; when T = 0 the table itself is returned unchanged.
Mat expvalct(const Mat& M);

// The chi-square value x2 >= 0 with upper-tail probability P and df degrees of freedom,
// by the same half-step Newton iteration as the single-state tests use (one
// implementation serves both, so equivalent statistics of exact p-values agree between
// them). NaN for P = NaN; 0 for P = 1. Precondition: df >= 1.
double orrinvchi2(double P, double df);

// Histories sorted by some of their columns and merged when identical.
struct GroupedHistories {
  HistoryMatrix Y;  // distinct histories, in the order of the sort
  Vec effY;         // their counts
};

// Sorts the rows of X (n x K) with their counts effX (n) by the columns listed in s
// (0-based column numbers; ordered by s[0], ties by s[1], ...; rows equal on all these
// columns keep their input order), then merges each run of neighbouring identical
// histories into one row with the sum of its positive counts followed by one row with the
// sum of its negative counts, each only when nonzero. Identical histories separated by a
// row that differs outside s stay apart. Precondition: effX.size() == X.rows() and every
// entry of s is a column of X.
GroupedHistories group_data_g(const HistoryMatrix& X, const Vec& effX, const std::vector<int>& s);

}  // namespace tallix::gofms
