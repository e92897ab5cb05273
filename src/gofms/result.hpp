// SPDX-License-Identifier: GPL-3.0-or-later
// The multistate tests as values of the result model, and their listings rendered from
// those values.
#pragma once

#include <string>

#include "common/types.hpp"
#include "gofms/results.hpp"
#include "results/result.hpp"

namespace tallix::gofms {

// The TestResult of Test3G ("TEST3G") or WBWA ("WBWA") rows for group gg: one Component
// per (occasion, site) row in order (an empty batch or an untested table is not
// computable), and the statistic "chi2": the sum of the tested components with its df and
// p-value (NaN for 0 df).
results::TestResult components_result(const std::string& test, int gg, const ComponentTable& rows);

// The TestResult "TESTM" of Test M rows: one Component per occasion (an occasion with a
// missing basis is not computable) and the sum "chi2".
results::TestResult testm_result(int gg, const TestMTable& rows);

// The listings strt3g, strtwbwa and strtmtec, rendered from those values.
Lines render_test3g(const results::TestResult& r);
Lines render_wbwa(const results::TestResult& r);
Lines render_testm(const results::TestResult& r);

}  // namespace tallix::gofms
