// SPDX-License-Identifier: GPL-3.0-or-later
// The single-state tests as values of the result model, and their listings rendered from
// those values: the listing of a test and its JSON or CSV forms cannot disagree.
#pragma once

#include <vector>

#include "common/types.hpp"
#include "gof/components.hpp"
#include "results/result.hpp"

namespace tallix::gof {

// The TestResult of a component table (the Mat of test3sr, test3sm, test2ct or test2cl)
// for group gg: one Component per row, in order; a row whose table was not tested (df 0)
// is not computable, with the reason. Statistics, in listing order, when some component
// was tested (sum of df > 0):
//   TEST3.SR: "z" (two-sided p), "z-one-sided" (p for transience), then either "lor",
//             "zlor", "zlor-one-sided", or nothing when no table has a log odds ratio;
//             then "chi2" and "G2" (sums, with df and p);
//   TEST2.CT: "z" (two-sided), then "lor" (mean log odds ratio, logit(p*) - logit(p)) and
//             "zlor" (two-sided) when some table has one; then "chi2" and "G2";
//   TEST3.SM, TEST2.CL: "chi2" and "G2".
//
// `tables`, when given (one per row, as the test functions return them), become each
// component's observed table with its expected counts under independence; a component
// whose sparse columns were merged is "pooled" (or "pooled-exact") with the merge in its
// note.
results::TestResult test3sr_result(int gg, const Mat& result, const TestedTables& tables = {});
results::TestResult test3sm_result(int gg, const Mat& result, const TestedTables& tables = {});
results::TestResult test2ct_result(int gg, const Mat& result, const TestedTables& tables = {});
results::TestResult test2cl_result(int gg, const Mat& result, const TestedTables& tables = {});

// The "Global tests" of every group summed (strtg), as the TestResult "GLOBAL" of group 0:
// "chi2" (with df and p), "z-transience" (two-sided p) and "z-transience-one-sided",
// "z-trap" (two-sided p), and "groups" (the number of groups).
results::TestResult global_result(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m);

// The listing lines of a TestResult made by the functions above, byte for byte the lines
// the tests have always printed.
Lines render_test3sr(const results::TestResult& r);
Lines render_test3sm(const results::TestResult& r);
Lines render_test2ct(const results::TestResult& r);
Lines render_test2cl(const results::TestResult& r);
Lines render_global(const results::TestResult& r);

}  // namespace tallix::gof
