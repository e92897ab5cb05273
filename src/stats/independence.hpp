// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of independence on contingency tables: the rows and columns that take part,
// expected values, and the Pearson, likelihood-ratio and power-divergence statistics.
// Tables hold whole-number counts >= 0 as doubles.
#pragma once

#include "common/types.hpp"

namespace tallix::stats {

// Expected values below this are "low" (strictly below) in every test of the program.
inline constexpr double k_low_expected = 2.0;

// M without its rows and columns whose total is 0 (the others in their order): an empty
// row or column says nothing about independence.
Mat without_empty_margins(const Mat& M);

// Degrees of freedom of a table without empty margins: (rows - 1)(columns - 1), 0 for a
// table without rows or columns.
Index independence_df(const Mat& kept);

// Expected values under independence: row total x column total / grand total. The grand
// total must be > 0.
Mat expected_values(const Mat& M);

// Number of expected values strictly below threshold.
Index count_below(const Mat& E, double threshold);

// Pearson's statistic sum (M - E)^2 / E and the likelihood-ratio statistic
// G2 = 2 sum M logprot(M / E). Both sums run column by column, each column from top to
// bottom, then over the column sums from left to right: the order in which the listings
// have always been computed, so that no last digit moves. E must be > 0 everywhere.
double pearson(const Mat& M, const Mat& E);
double likelihood_ratio(const Mat& M, const Mat& E);

// Power-divergence statistic of observed against expected values (Cressie and Read):
//   lambda = 0:  2 sum O log(O / E),
//   otherwise:   2 / (lambda (lambda + 1)) sum O ((O / E)^lambda - 1).
// Cells are skipped as follows: when some observed value is 0, exactly the cells with
// O = 0; otherwise, when some expected value is 0, the cells with E = 0. (At lambda = 1
// this is Pearson's statistic written as sum O (O / E - 1), which rounds differently from
// pearson(); Test M has always listed this form.)
double power_divergence(double lambda, const Vec& observed, const Vec& expected);

}  // namespace tallix::stats
