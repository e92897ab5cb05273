// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/listing.hpp"

#include <cmath>

#include "common/text.hpp"
#include "gof/components.hpp"
#include "gof/contingency.hpp"

namespace tallix::gof {

std::string labelled(std::string_view label, double value) { return std::string(label) + num2str(value); }

CombinedZ combined_z(double z_sum, double n) {
  CombinedZ out;
  // With n = 0 this is 0/0, NaN. For example, z_sum = 3 over n = 4 components gives z = 3 / 2 =
  // 1.5.
  out.z = z_sum / std::sqrt(n);
  // z squared on one df is the two-sided normal tail, so z = 1.5 gives pchi2(2.25, 1), about
  // 0.134.
  out.p_two_sided = pchi2(out.z * out.z, 1);
  return out;
}

PooledLor pooled_lor(const ComponentSums& sums) {
  PooledLor out;
  const double nlor = sums.lor_count;
  const double se2 = sums.se_squared;
  // The negated test also treats a NaN count as unavailable, leaving every field at its default.
  if (!(nlor > 0)) {
    return out;
  }
  const double sum = sums.lor;
  out.available = true;
  out.lor = sum / std::sqrt(nlor);
  const double sigma = std::sqrt(se2 / nlor);
  out.z = out.lor / sigma;
  out.p_two_sided = pchi2(out.z * out.z, 1);
  out.mean = sum / nlor;
  return out;
}

// z = 0 is not positive, so it takes the 1 - Q/2 branch.
double one_sided(double z, double two_sided) { return z > 0 ? two_sided / 2 : 1 - two_sided / 2; }

}  // namespace tallix::gof
