// SPDX-License-Identifier: GPL-3.0-or-later
// The single-state tests as values of the result model, and their listings rendered from
// those values: the listing of a test and its JSON or CSV forms cannot disagree.
#pragma once

#include <vector>

#include "common/types.hpp"
#include "gof/components.hpp"
#include "results/result.hpp"

namespace tallix::gof {

// The TestResult of the components of test3sr, test3sm, test2ct or test2cl for group gg,
// the components as given. Statistics over the tested components (sum_components), in
// listing order, when some component was tested (sum of df > 0):
//   TEST3.SR: "z" (two-sided p), "z-one-sided" (p for transience), then either "lor",
//             "zlor", "zlor-one-sided", or nothing when no table has a log odds ratio;
//             then "chi2" and "G2" (sums, with df and p);
//   TEST2.CT: "z" (two-sided), then "lor" (mean log odds ratio, logit(p*) - logit(p)) and
//             "zlor" (two-sided) when some table has one; then "chi2" and "G2";
//   TEST3.SM, TEST2.CL: "chi2" and "G2".
// The z statistics are combined_z of the summed z over the summed df; the LOR ones are
// pooled_lor.
results::TestResult test3sr_result(int gg, Components components);
results::TestResult test3sm_result(int gg, Components components);
results::TestResult test2ct_result(int gg, Components components);
results::TestResult test2cl_result(int gg, Components components);

// The "Global tests": test3sr, test3sm, test2cl and test2ct run on every group l of the
// data (X, effX) and of the single-site view m (one (K-1) x (K-1) m-array per group, as
// single_site_view gives; effX has one column per entry of m), summed, as the TestResult
// "GLOBAL" of group 0: "chi2" = the sum of every tested statistic with the sum of every df
// and pchi2 (0 when df = 0); "z-transience" = (sum of the TEST3.SR signed statistics) /
// sqrt(TEST3.SR df) with its two-sided p and "z-transience-one-sided"; "z-trap" = the
// same over TEST2.CT (two-sided p); "groups" (the number of groups). A z over 0 df is 0/0
// and NaN, and so is its p.
results::TestResult global_result(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m);

// The listing lines of a TestResult made by the functions above, byte for byte the lines
// the tests have always printed.
Lines render_test3sr(const results::TestResult& r);
Lines render_test3sm(const results::TestResult& r);
Lines render_test2ct(const results::TestResult& r);
Lines render_test2cl(const results::TestResult& r);
Lines render_global(const results::TestResult& r);

}  // namespace tallix::gof
