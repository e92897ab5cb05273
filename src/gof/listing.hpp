// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces shared by the listings of the single-state tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/types.hpp"

namespace tallix::gof {

// A label followed directly by a value written as num2str writes it ("df =3").
std::string labelled(std::string_view label, double value);

// Column sums of a table, each column summed from its first row to its last.
RowVec column_sums(const Mat& table);

// One component line: the columns given first each as "__%4d__", then the others each
// as "__%04.2f__", side by side.
std::string component_line(const Mat& table, Index row, std::initializer_list<Index> whole_columns,
                           std::initializer_list<Index> decimal_columns);

// Appends the component lines of a table of 2 x 2 components (columns k22_*): the
// statistics block and the p-value block, each under its heading.
void append_2x2_components(Lines& lines, const Mat& result);

// Appends the component lines of the first `rows` rows of a table of 2 x k components
// (columns k2k_*): the statistics block and the p-value block, each under its heading.
void append_2xk_components(Lines& lines, const Mat& result, Index rows);

// Over the tested tables of a 2 x 2 component table: how many have a log odds ratio
// (S.E. > 0), and the sum of the squared standard errors of all rows.
struct LorSums {
  double count = 0;
  double se_squared = 0;
};
LorSums lor_sums(const Mat& result);

// The combined signed statistic of n tested components whose signed statistics add up to
// z_sum: z = z_sum / sqrt(n) (N(0,1) under the model), with its two-sided P-level
// pchi2(z^2, 1). With n = 0 it is 0/0, NaN, and so is its P-level.
struct CombinedZ {
  double z = 0;
  double p_two_sided = 0;
};
CombinedZ combined_z(double z_sum, double n);

// The pooled log odds ratio of a 2 x 2 component table (columns k22_*), over the count
// tables with a log odds ratio (lor_sums): lor = sum LOR / sqrt(count),
// sigma = sqrt(sum S.E.^2 / count), z = lor / sigma with its two-sided P-level
// pchi2(z^2, 1), and the mean sum LOR / count. Not available when count = 0.
struct PooledLor {
  bool available = false;
  double lor = 0;
  double mean = 0;
  double z = 0;
  double p_two_sided = 0;
};
PooledLor pooled_lor(const Mat& result);

// Appends the overall lines "df =", "Quadratic Chi2 =", "P-level =", "G2 =", "P-level ="
// with their values (P-levels as pchi2 with df degrees of freedom). With spaced false the
// labels have no blank before "=" ("df=").
void append_overall(Lines& lines, double df, double chi2, double g2, bool spaced = true);

// One-sided p-level from the two-sided one: Q/2 when z > 0, else 1 - Q/2.
double one_sided(double z, double two_sided);

}  // namespace tallix::gof
