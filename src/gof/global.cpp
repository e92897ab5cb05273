#include "gof/global.hpp"

#include <cassert>
#include <cmath>

#include "gof/components.hpp"
#include "gof/contingency.hpp"
#include "gof/listing.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"

namespace tallix::gof {

Lines strtg(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m) {
  const Index g = effX.cols();
  assert(static_cast<Index>(m.size()) == g);
  double df_sum = 0;
  double chi2_sum = 0;
  double z3_sum = 0;
  double z2_sum = 0;
  double comp1 = 0;
  double comp2 = 0;
  for (Index l = 0; l < g; ++l) {
    const Vec eff = effX.col(l);
    const Mat& layer = m[static_cast<size_t>(l)];

    RowVec tot = column_sums(test3sr(X, eff));
    df_sum += tot(k22_df);
    chi2_sum += tot(k22_chi2);
    if (tot(k22_df) > 0) {
      z3_sum += tot(k22_z);
      comp1 += tot(k22_df);
    }

    tot = column_sums(test3sm(X, eff));
    df_sum += tot(k2k_df);
    chi2_sum += tot(k2k_chi2);

    tot = column_sums(test2cl(layer));
    df_sum += tot(k2k_df);
    chi2_sum += tot(k2k_chi2);

    tot = column_sums(test2ct(layer));
    df_sum += tot(k22_df);
    chi2_sum += tot(k22_chi2);
    if (tot(k22_df) > 0) {
      z2_sum += tot(k22_z);
      comp2 += tot(k22_df);
    }
  }
  // With no tested table the combined statistics are 0/0, NaN, and so are their p-levels.
  const CombinedZ z_trap = combined_z(z2_sum, comp2);
  const CombinedZ z = combined_z(z3_sum, comp1);

  Lines lines;
  lines.push_back(labelled("Global TEST, number of groups =", static_cast<double>(g)));
  lines.push_back(labelled("df =", df_sum));
  lines.push_back(labelled("Quadratic Chi2 =", chi2_sum));
  lines.push_back(labelled("->P-level=", pchi2(chi2_sum, df_sum)));
  lines.push_back(labelled("N(0,1) statistic for transient(>0) =", z.z));
  lines.push_back(labelled("->P-level, two-sided test =", z.p_two_sided));
  lines.push_back(labelled("->P-level, one-sided test for transience =", one_sided(z.z, z.p_two_sided)));
  lines.push_back(labelled("N(0,1) signed statistic for trap-dependence =", z_trap.z));
  lines.push_back(labelled("->P-level, two-sided test =", z_trap.p_two_sided));
  return lines;
}

}  // namespace tallix::gof
