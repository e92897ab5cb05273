// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/listing.hpp"

#include <cmath>
#include <vector>

#include "common/text.hpp"
#include "gof/components.hpp"
#include "gof/contingency.hpp"

namespace tallix::gof {

std::string labelled(std::string_view label, double value) { return std::string(label) + num2str(value); }

RowVec column_sums(const Mat& table) {
  RowVec sums = RowVec::Zero(table.cols());
  for (Index j = 0; j < table.cols(); ++j) {
    double s = 0;
    for (Index i = 0; i < table.rows(); ++i) {
      s += table(i, j);
    }
    sums(j) = s;
  }
  return sums;
}

std::string component_line(const Mat& table, Index row, std::initializer_list<Index> whole_columns,
                           std::initializer_list<Index> decimal_columns) {
  std::vector<double> whole;
  for (Index c : whole_columns) {
    whole.push_back(table(row, c));
  }
  std::vector<double> decimal;
  for (Index c : decimal_columns) {
    decimal.push_back(table(row, c));
  }
  return format_values("__%4d__", whole) + format_values("__%04.2f__", decimal);
}

void append_2x2_components(Lines& lines, const Mat& result) {
  lines.emplace_back("component   df     z       LOR   S.E.LOR  chi2     G2");
  for (Index r = 0; r < result.rows(); ++r) {
    lines.push_back(component_line(result, r, {k22_component, k22_df}, {k22_z, k22_lor, k22_se_lor, k22_chi2, k22_g2}));
  }
  lines.emplace_back("component   df   low nrs P(chi2) P(Cochran) P(G2)");
  for (Index r = 0; r < result.rows(); ++r) {
    lines.push_back(
        component_line(result, r, {k22_component, k22_df}, {k22_low, k22_p_chi2, k22_p_cochran, k22_p_g2}));
  }
}

void append_2xk_components(Lines& lines, const Mat& result, Index rows) {
  lines.emplace_back("component   df    chi2    G2");
  for (Index r = 0; r < rows; ++r) {
    lines.push_back(component_line(result, r, {k2k_component, k2k_df}, {k2k_chi2, k2k_g2}));
  }
  lines.emplace_back("component   df   low nrs P(chi2)  P(G2)");
  for (Index r = 0; r < rows; ++r) {
    lines.push_back(component_line(result, r, {k2k_component, k2k_df}, {k2k_low, k2k_p_chi2, k2k_p_g2}));
  }
}

LorSums lor_sums(const Mat& result) {
  LorSums sums;
  for (Index r = 0; r < result.rows(); ++r) {
    if (result(r, k22_se_lor) > 0) {
      sums.count += 1;
    }
    sums.se_squared += result(r, k22_se_lor) * result(r, k22_se_lor);
  }
  return sums;
}

CombinedZ combined_z(double z_sum, double n) {
  CombinedZ out;
  out.z = z_sum / std::sqrt(n);
  out.p_two_sided = pchi2(out.z * out.z, 1);
  return out;
}

PooledLor pooled_lor(const Mat& result) {
  PooledLor out;
  const auto [nlor, se2] = lor_sums(result);
  if (!(nlor > 0)) {
    return out;
  }
  const double sum = column_sums(result)(k22_lor);
  out.available = true;
  out.lor = sum / std::sqrt(nlor);
  const double sigma = std::sqrt(se2 / nlor);
  out.z = out.lor / sigma;
  out.p_two_sided = pchi2(out.z * out.z, 1);
  out.mean = sum / nlor;
  return out;
}

void append_overall(Lines& lines, double df, double chi2, double g2, bool spaced) {
  const char* eq = spaced ? " =" : "=";
  lines.push_back(labelled(std::string("df") + eq, df));
  lines.push_back(labelled(std::string("Quadratic Chi2") + eq, chi2));
  lines.push_back(labelled(std::string("P-level") + eq, pchi2(chi2, df)));
  lines.push_back(labelled(std::string("G2") + eq, g2));
  lines.push_back(labelled(std::string("P-level") + eq, pchi2(g2, df)));
}

double one_sided(double z, double two_sided) { return z > 0 ? two_sided / 2 : 1 - two_sided / 2; }

}  // namespace tallix::gof
