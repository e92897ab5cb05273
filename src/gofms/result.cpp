// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/result.hpp"

#include <cmath>

#include "common/text.hpp"

namespace tallix::gofms {

namespace {

using results::Component;
using results::Method;
using results::TestResult;

results::Statistic sum_statistic(const ComponentSum& sum, const char* label) {
  return results::make_statistic("chi2", label, sum.statistic, sum.df, sum.p_value, "upper-tail");
}

// What a component row of Test3G, WBWA or Test M hands over as it is: occasion, figures
// and table (method, note and site are the caller's).
template <typename Row>
Component component_of(const Row& row) {
  Component c;
  c.occasion = row.occasion;
  c.statistic = row.statistic;
  c.p = row.p_value;
  c.df = row.df;
  c.observed = row.observed;
  c.expected = row.expected;
  c.row_labels = row.rows;
  c.column_labels = row.cols;
  c.signed_statistic = row.signed_statistic;
  return c;
}

// The exact flag as the listings print it: 1 exact test, 0 Pearson, NaN untested.
double exact_flag(const Component& c) {
  switch (c.method) {
    case Method::Exact:
    case Method::PooledExact:
      return 1;
    case Method::Asymptotic:
    case Method::Pooled:
      return 0;
    case Method::NotComputable:
      break;
  }
  return std::nan("");
}

Lines render_rows(const std::string& title, const TestResult& r, const char* header, const char* sum_line) {
  Lines out;
  out.push_back(title + num2str(r.group));
  out.emplace_back(header);
  for (const auto& c : r.components) {
    out.push_back(format_values("%7.3f", {c.statistic, c.p, c.df, static_cast<double>(c.occasion),
                                          static_cast<double>(c.site.value_or(0)), exact_flag(c)}));
  }
  out.emplace_back(sum_line);
  const results::Statistic* sum = results::find_statistic(r, "chi2");
  out.push_back(format_values("%7.3f", {sum->value, sum->p, sum->df}));
  return out;
}

}  // namespace

TestResult components_result(const std::string& test, int gg, const ComponentTable& rows) {
  TestResult r;
  r.test = test;
  r.group = gg;
  for (const auto& row : rows) {
    Component c = component_of(row);
    c.site = row.site;
    if (std::isnan(row.exact) || std::isnan(row.statistic)) {
      c.method = Method::NotComputable;
      c.note = row.note.empty() ? "not tested: the table could not be tested" : row.note;
    } else {
      const bool exact = row.exact == 1;
      c.method =
          row.pooled ? (exact ? Method::PooledExact : Method::Pooled) : (exact ? Method::Exact : Method::Asymptotic);
      c.note = row.note;
    }
    r.components.push_back(std::move(c));
  }
  r.statistics.push_back(sum_statistic(sum_components(rows), "sum of the tested components"));
  return r;
}

TestResult testm_result(int gg, const TestMTable& rows) {
  TestResult r;
  r.test = "TESTM";
  r.group = gg;
  for (const auto& row : rows) {
    Component c = component_of(row);
    if (std::isnan(row.statistic)) {
      c.method = Method::NotComputable;
      c.note = row.note.empty() ? "unavailable: the mixture could not be fitted" : row.note;
    } else {
      c.method = row.pooled ? Method::Pooled : Method::Asymptotic;
      c.note = row.note;
    }
    r.components.push_back(std::move(c));
  }
  r.statistics.push_back(sum_statistic(sum_components(rows), "sum of the tested occasions"));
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
