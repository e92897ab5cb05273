// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/logprot.hpp"

#include <cmath>

#include "common/stats.hpp"

namespace tallix::stats {

double logprot(double v) {
  // log(eps) is computed once, on the first call, and reused afterwards.
  static const double log_eps = std::log(k_eps);
  return v > k_eps ? std::log(v) : log_eps;
}

Mat logprot(const Mat& v) {
  return v.unaryExpr([](double x) { return logprot(x); });
}

}  // namespace tallix::stats
