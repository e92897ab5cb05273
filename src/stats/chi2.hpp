// SPDX-License-Identifier: GPL-3.0-or-later
// The chi-square distribution: upper and lower tails and the quantile of an upper tail.
// Each test of the program reads its p-values here; the rules a test adds for
// 0 degrees of freedom live in its own thin wrapper, stated there.
#pragma once

namespace tallix::stats {

// Upper tail P(chi2_df >= x) = Q(df/2, x/2), Q the regularised upper incomplete gamma
// function, computed directly (not as 1 - P) so that small tails keep their digits.
// x <= 0 gives 1 (the whole distribution lies at or above 0), x = +inf gives 0.
// df must be > 0: df <= 0 or a NaN argument gives NaN.
double chi2_upper_tail(double x, double df);

// Lower tail (the distribution function) P(chi2_df <= x) = P(df/2, x/2), P the
// regularised lower incomplete gamma function. x <= 0 gives 0, x = +inf gives 1;
// df <= 0 or a NaN argument gives NaN.
double chi2_lower_tail(double x, double df);

// The chi-square value x >= 0 whose upper tail is P, to within
// |chi2_upper_tail(x, df) - P| <= 1e-7 (the tolerance is in probability, so the result is
// what this iteration reaches, not an exact inverse). On the gamma scale, starting at
//   xs2 = max(0.1, df + (1 - erfinv(P)) * sqrt(2 df) + 2) / 2,
// with PL = Q(df/2, xs2) and den = xs2^(df/2 - 1) exp(-xs2) / Gamma(df/2), each step is
// half a Newton step, xs2 += (PL - P) / den / 2, until |PL - P| <= 1e-7; the result is
// 2 xs2. A step that would leave the bracket of the root known so far (in particular
// one that would reach xs2 <= 0) is replaced by a bisection of that bracket, so every
// iterate stays positive. When 1 - P <= 1e-7, x = 0 already meets the tolerance and is
// returned (so an exact p-value of 1 has the equivalent 0).
// Returns NaN when P or df is NaN, when df <= 0, when P lies outside [0, 1] by more than
// the tolerance, or (not met for valid arguments) when 2000 steps do not converge.
double chi2_upper_quantile(double P, double df);

}  // namespace tallix::stats
