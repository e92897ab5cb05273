// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/components.hpp"

#include <string>

namespace tallix::gof {

std::vector<std::string> occasion_columns(const Pooled2k& pooled, int first_occasion) {
  std::vector<std::string> names;
  for (const auto& [first, last] : pooled.spans) {
    const std::string from = std::to_string(first_occasion + first);
    names.push_back(first == last ? "occasion " + from
                                  : "occasions " + from + "-" + std::to_string(first_occasion + last));
  }
  return names;
}

std::string pooling_note(const Pooled2k& pooled, int first_occasion, const char* what) {
  std::string runs;
  for (const auto& [first, last] : pooled.spans) {
    if (first == last) {
      continue;
    }
    runs += runs.empty() ? "" : ", ";
    runs += std::to_string(first_occasion + first) + "-" + std::to_string(first_occasion + last);
  }
  return runs.empty() ? std::string() : "pooled: " + std::string(what) + " " + runs + " merged";
}

bool four_positive_totals(const Mat& table) {
  return (table.rowwise().sum().array() > 0).all() && (table.colwise().sum().array() > 0).all();
}

int pooled_df(const Mat& table) {
  if ((table.array() == 0).all()) {
    return 0;
  }
  const Index rows = (table.rowwise().sum().array() > 0).count();
  const Index cols = (table.colwise().sum().array() > 0).count();
  return static_cast<int>((cols - 1) * (rows - 1));
}

void store_component(Mat& result, Index row, const X222& u) {
  result(row, k22_df) = u.df;
  result(row, k22_z) = u.z;
  result(row, k22_lor) = u.lor;
  result(row, k22_se_lor) = u.se_lor;
  result(row, k22_chi2) = u.chi2;
  result(row, k22_g2) = u.g2;
  result(row, k22_low) = u.low;
  result(row, k22_p_chi2) = u.p_chi2;
  result(row, k22_p_cochran) = u.p_cochran;
  result(row, k22_p_g2) = u.p_g2;
}

void store_component(Mat& result, Index row, const X2& u) {
  result(row, k2k_df) = u.df;
  result(row, k2k_chi2) = u.chi2;
  result(row, k2k_g2) = u.g2;
  result(row, k2k_low) = u.low;
  result(row, k2k_p_chi2) = u.p_chi2;
  result(row, k2k_p_g2) = u.p_g2;
}

}  // namespace tallix::gof
