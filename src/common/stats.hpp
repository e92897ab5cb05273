// Distribution helpers shared by the single-state and multistate tests and the fits.
#pragma once

namespace tallix {

// Machine epsilon of doubles, 2^-52: the threshold below which a probability or a
// count is treated as zero.
inline constexpr double k_eps = 2.220446049250313e-16;

// Upper tail of the chi-square distribution with df degrees of freedom:
// P(chi2_df >= x) = Q(df/2, x/2), Q the regularised upper incomplete gamma function.
// x <= 0 gives 1 (the whole distribution lies at or above 0). df must be > 0; df <= 0
// or a NaN argument gives NaN (callers decide what 0 degrees of freedom mean).
double chi2_upper_tail(double x, double df);

// Regularised lower incomplete gamma function P(a, x) for a > 0, x >= 0.
double gamma_p(double a, double x);

}  // namespace tallix
