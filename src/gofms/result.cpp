// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/result.hpp"

#include <cmath>
#include <utility>

#include "common/text.hpp"

namespace tallix::gofms {

namespace {

using results::Component;
using results::Method;
using results::TestResult;

// Wraps a ComponentSum as the statistic named "chi2", with its p-value taken as the upper tail.
// render_rows and render_testm later find the sum under that name.
results::Statistic sum_statistic(const ComponentSum& sum, const char* label) {
  return results::make_statistic("chi2", label, sum.statistic, sum.df, sum.p_value, "upper-tail");
}

// The exact flag as the listings print it: 1 exact test, 0 Pearson, NaN untested; a table
// without degree of freedom shows the test that ran on it.
double exact_flag(const Component& c) {
  // When zero_df_test is set, the flag reports the test that ran on the table rather than the
  // component's method. A zero-df table that went through the exact test therefore still prints 1.
  switch (c.zero_df_test.value_or(c.method)) {
    case Method::Exact:
    case Method::PooledExact:
      return 1;
    case Method::Asymptotic:
    case Method::Pooled:
      return 0;
    // NotComputable leaves the switch and falls to the NaN below.
    case Method::NotComputable:
      break;
  }
  return std::nan("");
}

// Layout shared by Test3G and WBWA: the title with the group number, the header, one "%7.3f" line
// of six values per component, the sum line, then value, P and df of the "chi2" statistic. The
// result must carry that statistic, as components_result adds it.
Lines render_rows(const std::string& title, const TestResult& r, const char* header, const char* sum_line) {
  Lines out;
  out.push_back(title + num2str(r.group));
  out.emplace_back(header);
  for (const auto& c : r.components) {
    // A run without degree of freedom has always been listed with statistic 0 and P 0.
    const bool zero_df = c.zero_df_test.has_value();
    out.push_back(
        format_values("%7.3f", {zero_df ? 0.0 : c.statistic, zero_df ? 0.0 : c.p, c.df, static_cast<double>(c.occasion),
                                static_cast<double>(c.site.value_or(0)), exact_flag(c)}));
  }
  out.emplace_back(sum_line);
  const results::Statistic* sum = results::find_statistic(r, "chi2");
  // The pointer is used unchecked: r must come from components_result or testm_result, which push
  // the "chi2" statistic.
  out.push_back(format_values("%7.3f", {sum->value, sum->p, sum->df}));
  return out;
}

}  // namespace

TestResult components_result(results::TestKind kind, int gg, Components components) {
  TestResult r = results::make_test_result(kind, gg);
  // The sum below reads r.components, i.e. the moved-in batch.
  r.components = std::move(components);
  // NaN components are left out of both the statistic and the df of the sum.
  r.statistics.push_back(sum_statistic(sum_components(r.components), "sum of the tested components"));
  return r;
}

TestResult testm_result(int gg, Components components) {
  TestResult r = results::make_test_result(results::TestKind::TestM, gg);
  r.components = std::move(components);
  r.statistics.push_back(sum_statistic(sum_components(r.components), "sum of the tested occasions"));
  return r;
}

Lines render_test3g(const TestResult& r) {
  return render_rows("TEST 3G, group =", r,
                     "========== Summary of Test3G results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========",
                     "------------- sum of Test 3G(sta, pval, df) ----------------------------------");
}

Lines render_wbwa(const TestResult& r) {
  return render_rows(
      "TEST WBWA, group =", r,
      "========== Summary of TestWBWA results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========",
      "------------- sum of Test WBWA(sta, pval, df) ----------------------------------");
}

// Each occasion prints four values only (statistic, P, df, occasion), with no zero-df
// substitution.
Lines render_testm(const TestResult& r) {
  Lines out;
  out.push_back("TEST M, group =" + num2str(r.group));
  out.emplace_back(
      "========== Summary of TestM results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========");
  for (const auto& c : r.components) {
    out.push_back(format_values("%7.3f", {c.statistic, c.p, c.df, static_cast<double>(c.occasion)}));
  }
  out.emplace_back("------------- sum of Test M(sta, pval, df) ----------------------------------");
  const results::Statistic* sum = results::find_statistic(r, "chi2");
  out.push_back(format_values("%7.3f", {sum->value, sum->p, sum->df}));
  return out;
}

}  // namespace tallix::gofms
