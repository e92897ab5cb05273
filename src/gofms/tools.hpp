// SPDX-License-Identifier: GPL-3.0-or-later
// Small numeric tools shared by the multistate tests (Test3G, WBWA, Test M) and their
// summaries, under the names these tests have always used: chi-square tails, the Pearson
// test of independence, expected values under independence, the chi-square value of a
// p-value (all from the toolkit in src/stats), and grouping of histories.
#pragma once

#include <vector>

#include "common/types.hpp"
#include "stats/chi2.hpp"

namespace tallix::gofms {

// Upper tail of the chi-square distribution: stats::chi2_upper_tail under the name the
// multistate summaries have always used, with its rules (no rule of its own): df = 0 gives
// NaN (a sum of components without any degree of freedom has no p-value); x <= 0 gives 1
// for df > 0.
inline double khisquare(double x, double df) { return stats::chi2_upper_tail(x, df); }

// Lower tail (the distribution function) of the chi-square distribution:
// stats::chi2_lower_tail under the name Test M has always used (no rule of its own):
// X2 <= 0 gives 0; v <= 0 or NaN arguments give NaN. Test M lists 1 - chisquared_prob,
// which rounds differently from the upper tail: that is why the lower tail is kept.
inline double chisquared_prob(double X2, double v) { return stats::chi2_lower_tail(X2, v); }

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

// Expected values under independence, stats::expected_values, with the rule of the
// multistate pooling for an empty table: when the sum of all cells is 0 the table itself
// is returned unchanged (its cells are then all "low").
Mat expvalct(const Mat& M);

// The chi-square value with upper-tail probability P: stats::chi2_upper_quantile under
// the name the multistate tests have always used (no rule of its own; the single-state
// invchi2 is the same function, so equivalent statistics of exact p-values agree between
// them). NaN for P = NaN; 0 for P = 1. Precondition: df >= 1.
inline double orrinvchi2(double P, double df) { return stats::chi2_upper_quantile(P, df); }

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
