// SPDX-License-Identifier: GPL-3.0-or-later
#include "bootstrap/statistic.hpp"

#include <cmath>

#include "gof/components.hpp"
#include "gof/marray.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"
#include "gofms/results.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"

namespace tallix::bootstrap {

// Needs a positive df and a finite sum. A group with no tested component (0 on 0 df) is not
// computable.
bool GlobalStatistic::computable() const { return df > 0 && std::isfinite(chi2); }

GlobalStatistic single_site_statistic(const gofms::GroupView& view) {
  GlobalStatistic out;
  // Each test's components are summed and added to the running totals of out.
  const auto add = [&out](const gof::Components& components) {
    const gof::ComponentSums sums = gof::sum_components(components);
    out.df += sums.df;
    out.chi2 += sums.chi2;
  };
  add(gof::test3sr(view.his, view.eff));
  add(gof::test3sm(view.his, view.eff));
  const CountMatrix effX = view.eff.cast<Count>();
  // The counts are cast to Count for the m-array. TEST2.CT and TEST2.CL read its first single-site
  // table.
  const std::vector<Mat> m = gof::single_site_view(gof::marraymsite(view.his, effX));
  add(gof::test2ct(m.front()));
  add(gof::test2cl(m.front()));
  return out;
}

GlobalStatistic multisite_statistic(const gofms::GroupView& view) {
  GlobalStatistic out;
  const gofms::Console none;
  const gofms::ReleaseTables rt = gofms::release_tables(view.his, view.eff);
  // Occasions 2..K-1 and every site with a release batch. Components whose statistic is NaN add
  // neither chi2 nor df.
  for (int t = 2; t <= rt.K - 1; ++t) {
    for (int s = 1; s <= rt.a; ++s) {
      if (!rt.has_batch(t, s)) {
        continue;
      }
      const results::Component row = gofms::test_component(gofms::pool_component(rt.table(t, s), none), t, s, none);
      if (!std::isnan(row.statistic)) {
        out.chi2 += row.statistic;
        out.df += row.df;
      }
    }
  }
  // The Test M sum is added as it comes, with no NaN check.
  const gofms::ComponentSum m = gofms::sum_components(gofms::testmbis(view, none));
  out.chi2 += m.statistic;
  out.df += m.df;
  return out;
}

}  // namespace tallix::bootstrap
