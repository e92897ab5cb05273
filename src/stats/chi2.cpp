// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/chi2.hpp"

#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace tallix::stats {

namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_quantile_tolerance = 1e-7;
constexpr int k_quantile_max_steps = 2000;

}  // namespace

double chi2_upper_tail(double x, double df) {
  if (std::isnan(x) || std::isnan(df) || df <= 0) {
    return k_nan;
  }
  if (x <= 0) {
    return 1.0;
  }
  if (std::isinf(x)) {
    return 0.0;
  }
  return boost::math::gamma_q(df / 2, x / 2);
}

double chi2_lower_tail(double x, double df) {
  if (std::isnan(x) || std::isnan(df) || df <= 0) {
    return k_nan;
  }
  if (x <= 0) {
    return 0.0;
  }
  if (std::isinf(x)) {
    return 1.0;
  }
  return boost::math::gamma_p(df / 2, x / 2);
}

double chi2_upper_quantile(double P, double df) {
  if (std::isnan(P) || std::isnan(df) || df <= 0 || P < -k_quantile_tolerance || P > 1 + k_quantile_tolerance) {
    return k_nan;
  }
  // The whole distribution lies at or above 0, whose upper tail 1 already meets the
  // tolerance: p-values of 1 (up to the rounding of a sum of table probabilities) give 0.
  if (1 - P <= k_quantile_tolerance) {
    return 0.0;
  }
  const double a = df / 2;
  const double z = 1 - boost::math::erf_inv(P);
  double xs2 = std::max(0.1, df + z * std::sqrt(2 * df) + 2) / 2;
  const double log_gamma_a = boost::math::lgamma(a);
  double PL = boost::math::gamma_q(a, xs2);

  // The upper tail decreases in xs2, so every iterate tells on which side the root is.
  double lo = 0;
  double hi = std::numeric_limits<double>::infinity();
  for (int step = 0; step < k_quantile_max_steps && std::abs(PL - P) > k_quantile_tolerance; ++step) {
    if (PL > P) {
      lo = xs2;
    } else {
      hi = xs2;
    }
    const double den = std::exp((a - 1) * std::log(xs2) - xs2 - log_gamma_a);
    double next = xs2 + (PL - P) / den / 2;
    if (!(next > lo && next < hi)) {
      next = std::isinf(hi) ? 2 * xs2 : lo + (hi - lo) / 2;
    }
    if (next == xs2) {
      break;  // the bracket has shrunk to one double
    }
    xs2 = next;
    PL = boost::math::gamma_q(a, xs2);
  }
  if (std::abs(PL - P) > k_quantile_tolerance) {
    return k_nan;
  }
  return std::max(2 * xs2, 0.0);
}

}  // namespace tallix::stats
