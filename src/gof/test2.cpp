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
  lines.emplace_back("component   df     z       LOR   S.E.LOR  chi2     G2");
  for (Index r = 0; r < result.rows(); ++r) {
    lines.push_back(component_line(result, r, {k22_component, k22_df}, {k22_z, k22_lor, k22_se_lor, k22_chi2, k22_g2}));
  }
  lines.emplace_back("component   df   low nrs P(chi2) P(Cochran) P(G2)");
  for (Index r = 0; r < result.rows(); ++r) {
    lines.push_back(
        component_line(result, r, {k22_component, k22_df}, {k22_low, k22_p_chi2, k22_p_cochran, k22_p_g2}));
  }
  if (!(ddl > 0)) {
    return lines;
  }
  const double z = tot(k22_z) / std::sqrt(ddl);
  lines.push_back(labelled("N(0,1) signed statistic for trap-dependence =", z));
  lines.emplace_back("trap-happiness<0    trap-shyness>0 ");
  lines.push_back(labelled("P-level, two-sided test =", pchi2(z * z, 1)));

  double nlor = 0;
  double se2 = 0;
  for (Index r = 0; r < result.rows(); ++r) {
    if (result(r, k22_se_lor) > 0) {
      nlor += 1;
    }
    se2 += result(r, k22_se_lor) * result(r, k22_se_lor);
  }
  if (nlor > 0) {
    const double lor = tot(k22_lor) / std::sqrt(nlor);
    const double siglor = std::sqrt(se2 / nlor);
    const double zlor = lor / siglor;
    const double deltalogit = tot(k22_lor) / nlor;
    lines.push_back(labelled("logit(p*)-logit(p) =", deltalogit));
    lines.push_back(labelled("N(0,1) LOR statistic for trap-dependence =", zlor));
    lines.emplace_back("trap-happiness<0    trap-shyness>0 ");
    lines.push_back(labelled("P-level, two-sided test =", pchi2(zlor * zlor, 1)));
  } else {
    lines.emplace_back("The Log-Odds-Ratio Statistic cannot be calculated");
  }
  lines.push_back(labelled("df =", ddl));
  lines.push_back(labelled("Quadratic Chi2 =", tot(k22_chi2)));
  lines.push_back(labelled("P-level =", pchi2(tot(k22_chi2), ddl)));
  lines.push_back(labelled("G2 =", tot(k22_g2)));
  lines.push_back(labelled("P-level =", pchi2(tot(k22_g2), ddl)));
  return lines;
}

Lines strt2_cl(int gg, const Mat& result) {
  const RowVec tot = column_sums(result);
  const double ddl = tot(k2k_df);
  Lines lines;
  lines.push_back(labelled("TEST2.CL, group=", gg));
  lines.emplace_back("component   df    chi2    G2");
  for (Index r = 0; r < result.rows(); ++r) {
    lines.push_back(component_line(result, r, {k2k_component, k2k_df}, {k2k_chi2, k2k_g2}));
  }
  lines.emplace_back("component   df   low nrs P(chi2)  P(G2)");
  for (Index r = 0; r < result.rows(); ++r) {
    lines.push_back(component_line(result, r, {k2k_component, k2k_df}, {k2k_low, k2k_p_chi2, k2k_p_g2}));
  }
  if (!(ddl > 0)) {
    return lines;
  }
  lines.push_back(labelled("df=", ddl));
  lines.push_back(labelled("Quadratic Chi2=", tot(k2k_chi2)));
  lines.push_back(labelled("P-level=", pchi2(tot(k2k_chi2), ddl)));
  lines.push_back(labelled("G2=", tot(k2k_g2)));
  lines.push_back(labelled("P-level=", pchi2(tot(k2k_g2), ddl)));
  return lines;
}

}  // namespace tallix::gof
