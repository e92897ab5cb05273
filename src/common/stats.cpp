/*
 * Chi-square upper tail and regularized lower incomplete gamma over Boost, answering NaN for
 * invalid arguments and the limits at zero and infinity before Boost is called.
 */
#include "common/stats.hpp"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace tallix {

double chi2_upper_tail(double x, double df) {
  if (std::isnan(x) || std::isnan(df) || df <= 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (x <= 0) {
    return 1.0;
  }
  if (std::isinf(x)) {
    return 0.0;
  }
  // The chi-square survival is Q(df/2, x/2).
  return boost::math::gamma_q(df / 2, x / 2);
}

double gamma_p(double a, double x) {
  if (std::isnan(a) || std::isnan(x) || a <= 0 || x < 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (std::isinf(x)) {
    return 1.0;
  }
  return boost::math::gamma_p(a, x);
}

}  // namespace tallix
