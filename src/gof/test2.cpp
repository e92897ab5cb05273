#include "gof/test2.hpp"

#include <cmath>

#include "gof/contingency.hpp"
#include "gof/listing.hpp"

namespace tallix::gof {

Mat test2ct(const Mat& m) {
  const Index km1 = m.rows();
  const Index components = std::max<Index>(km1 - 2, 0);
  Mat result = Mat::Zero(components, k22_columns);
  for (Index row = 0; row < components; ++row) {
    const Index i = row + 1;  // 0-based occasion of the component
    result(row, k22_component) = static_cast<double>(i + 1);
    const Index later = km1 - i - 1;  // columns c = i+1..km1-1
    Mat table(2, 2);
    table(0, 0) = m.block(0, i, i, 1).sum();
    table(0, 1) = m.block(0, i + 1, i, later).sum();
    table(1, 0) = m(i, i);
    table(1, 1) = m.block(i, i + 1, 1, later).sum();
    if (four_positive_totals(table)) {
      store_component(result, row, x222(table, k_low_expected));
    }
  }
  return result;
}

Mat test2cl(const Mat& m) {
  const Index km1 = m.rows();
  const Index components = std::max<Index>(km1 - 3, 0);
  Mat result = Mat::Zero(components, k2k_columns);
  for (Index row = 0; row < components; ++row) {
    const Index i = row + 1;
    result(row, k2k_component) = static_cast<double>(i + 1);
    const Index later = km1 - i - 1;
    Mat table(2, later);
    table.row(0) = m.block(0, i + 1, i, later).colwise().sum();
    table.row(1) = m.block(i, i + 1, 1, later);
    const Mat pooled = pool2k(table, k_low_expected);
    if (pooled_df(pooled) > 0) {
      store_component(result, row, x2(pooled, k_low_expected));
    }
  }
  return result;
}

Lines strt2_ct(int gg, const Mat& result) {
  const RowVec tot = column_sums(result);
  const double ddl = tot(k22_df);
  Lines lines;
  lines.push_back(labelled("TEST2.CT, group =", gg));
  append_2x2_components(lines, result);
  if (!(ddl > 0)) {
    return lines;
  }
  const CombinedZ z = combined_z(tot(k22_z), ddl);
  lines.push_back(labelled("N(0,1) signed statistic for trap-dependence =", z.z));
  lines.emplace_back("trap-happiness<0    trap-shyness>0 ");
  lines.push_back(labelled("P-level, two-sided test =", z.p_two_sided));

  const PooledLor lor = pooled_lor(result);
  if (lor.available) {
    lines.push_back(labelled("logit(p*)-logit(p) =", lor.mean));
    lines.push_back(labelled("N(0,1) LOR statistic for trap-dependence =", lor.z));
    lines.emplace_back("trap-happiness<0    trap-shyness>0 ");
    lines.push_back(labelled("P-level, two-sided test =", lor.p_two_sided));
  } else {
    lines.emplace_back("The Log-Odds-Ratio Statistic cannot be calculated");
  }
  append_overall(lines, ddl, tot(k22_chi2), tot(k22_g2));
  return lines;
}

Lines strt2_cl(int gg, const Mat& result) {
  const RowVec tot = column_sums(result);
  const double ddl = tot(k2k_df);
  Lines lines;
  lines.push_back(labelled("TEST2.CL, group=", gg));
  append_2xk_components(lines, result, result.rows());
  if (!(ddl > 0)) {
    return lines;
  }
  append_overall(lines, ddl, tot(k2k_chi2), tot(k2k_g2), false);
  return lines;
}

}  // namespace tallix::gof
