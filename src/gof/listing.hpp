// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces shared by the listings of the single-state tests.
#pragma once

#include <string>
#include <string_view>

#include "common/types.hpp"
#include "gof/components.hpp"

namespace tallix::gof {

// A label followed directly by a value written as num2str writes it ("df =3").
std::string labelled(std::string_view label, double value);

// The combined signed statistic of n tested components whose signed statistics add up to
// z_sum: z = z_sum / sqrt(n) (N(0,1) under the model), with its two-sided P-level
// pchi2(z^2, 1). With n = 0 it is 0/0, NaN, and so is its P-level.
struct CombinedZ {
  double z = 0;
  double p_two_sided = 0;
};
CombinedZ combined_z(double z_sum, double n);

// The pooled log odds ratio over the 2 x 2 components summed in `sums`, from the tables
// with a log odds ratio (count = sums.lor_count): lor = sums.lor / sqrt(count),
// sigma = sqrt(sums.se_squared / count), z = lor / sigma with its two-sided P-level
// pchi2(z^2, 1), and the mean sums.lor / count. Not available when count = 0.
struct PooledLor {
  bool available = false;
  double lor = 0;
  double mean = 0;
  double z = 0;
  double p_two_sided = 0;
};
PooledLor pooled_lor(const ComponentSums& sums);

// One-sided p-level from the two-sided one: Q/2 when z > 0, else 1 - Q/2.
double one_sided(double z, double two_sided);

}  // namespace tallix::gof
