// SPDX-License-Identifier: GPL-3.0-or-later
// The multistate tests as values of the result model, and their listings rendered from
// those values.
#pragma once

#include <string>

#include "common/types.hpp"
#include "gofms/results.hpp"
#include "results/result.hpp"

namespace tallix::gofms {

// The TestResult of Test3G, WBWA or another test of `kind` for group gg, the components as
// given, and the statistic "chi2": the sum of the tested components with its df and
// p-value (NaN for 0 df).
results::TestResult components_result(results::TestKind kind, int gg, Components components);

// The TestResult "TESTM" of Test M components and the sum "chi2".
results::TestResult testm_result(int gg, Components components);

// The listings of Test3G, WBWA and Test M, rendered from those values: per component its
// statistic, P, df, occasion (and site and exact flag, 1 exact test, 0 Pearson, NaN not
// tested) in "%7.3f", then the sum.
Lines render_test3g(const results::TestResult& r);
Lines render_wbwa(const results::TestResult& r);
Lines render_testm(const results::TestResult& r);

}  // namespace tallix::gofms
