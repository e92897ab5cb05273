// SPDX-License-Identifier: GPL-3.0-or-later
// "Summary and c-hat": the global goodness-of-fit test of a design over some groups, its
// c-hat = chi2/df, and the directional tests, read together by results::read
// (results/reading.hpp) into what they mean and the model to fit next.
//
// Single-site data read TEST3.SR, TEST3.SM, TEST2.CT and TEST2.CL; multisite data Test3G,
// Test M, WBWA and the JMV-AS likelihood-ratio test, with the transience component of
// Test3G and the immediate component of Test M. Each test is held in a field of its own,
// so that every figure names the test it comes from.
#pragma once

#include <optional>
#include <vector>

#include "common/types.hpp"
#include "gofms/console.hpp"
#include "gofms/group_view.hpp"
#include "results/reading.hpp"
#include "results/result.hpp"

namespace tallix::chat {

// The four single-site tests of one group.
struct SingleSiteTests {
  results::TestResult test3sr, test3sm, test2ct, test2cl;
};

// The four tests of group `group` (1-based) of the histories X with that group's counts
// `eff`, and `marray`, the group's single-site m-array (gof::single_site_view).
SingleSiteTests single_site_tests(int group, const HistoryMatrix& X, const Vec& eff, const Mat& marray);

// The multisite tests of one group.
struct MultisiteTests {
  results::TestResult test3g, testm, wbwa;
  results::TestResult transience;  // the transience component of Test3G
  results::TestResult immediate;   // the immediate component of Test M
  // The overall multisite test ("OVERALL", with its "jmv" and "as" figures and the fits),
  // when it was run: the JMV-AS likelihood-ratio test is its "as" minus its "jmv".
  std::optional<results::TestResult> overall;
};

// The tests of the group in view that need no fit (every field but `overall`); their
// console lines go to `console`.
MultisiteTests multisite_tests(int group, const gofms::GroupView& view, const gofms::Console& console);

// The evidence of the global test summed over the groups given (at least one):
//   single site: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL, transience from TEST3.SR
//   (one-sided) and trap-dependence from TEST2.CT (two-sided), each with its share of the
//   sum;
//   multisite: Test3G + Test M (the JMV model), plus the JMV-AS likelihood-ratio test
//   (the AS model) when every group has a computable one; transience from the Test3G
//   transience component (one-sided), trap-dependence from the Test M immediate component
//   (two-sided), memory from WBWA and, with the likelihood-ratio test, the site-dependent
//   structure of JMV.
results::Evidence evidence(const std::vector<const SingleSiteTests*>& groups);
results::Evidence evidence(const std::vector<const MultisiteTests*>& groups);

// The "C-HAT" result of the groups given: the global test, its c-hat(s), the combined
// directional statistics, how many components were not computable, the c-hat to use and
// the reading of the evidence. `group` and `groups` are the caller's to set. A multisite
// summary of one group carries the fits of its overall test.
results::TestResult summary(const std::vector<const SingleSiteTests*>& groups);
results::TestResult summary(const std::vector<const MultisiteTests*>& groups);

// The listing of a "C-HAT" result: "SUMMARY AND C-HAT, <groups>", one line per figure
// ("<label> =<value>[, df =<df>][, P-level[ <kind>] =<p>]", its reading indented under
// it), then "Reading: <code>" and the reading's text.
Lines render(const results::TestResult& summary);

}  // namespace tallix::chat
