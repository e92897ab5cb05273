// SPDX-License-Identifier: GPL-3.0-or-later
// The global goodness-of-fit statistics that the bootstrap recomputes on every replicate:
// only the sums the bootstrap compares, without listings or console lines.
#pragma once

#include "common/types.hpp"
#include "gofms/group_view.hpp"

namespace tallix::bootstrap {

// A chi-square sum over the components of one group and its degrees of freedom.
struct GlobalStatistic {
  double chi2 = 0;
  double df = 0;
  // False when no component was tested (df = 0) or the sum is not a finite number.
  bool computable() const;
};

// Single-site data: the sums of the Pearson (or exact-equivalent) statistics and of the df
// of TEST3.SR, TEST3.SM, TEST2.CT and TEST2.CL of the group in view (view.histories() with the
// counts view.eff), as "Sum of TESTs over groups" adds them for one group.
GlobalStatistic single_site_statistic(const gofms::GroupView& view);

// Multisite data: the sum of the global Test3G components (the tested ones; empty batches
// and untested components are left out, as in the Test3G listing) and of the Test M
// occasions that are available.
GlobalStatistic multisite_statistic(const gofms::GroupView& view);

}  // namespace tallix::bootstrap
