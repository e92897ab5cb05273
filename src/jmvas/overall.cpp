// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/overall.hpp"

#include <cmath>

#include "common/text.hpp"
#include "gofms/tools.hpp"

namespace tallix::jmvas {

namespace {

// Each figure's p-value is khisquare's upper chi-square tail for stat on df, tagged "upper-tail"
// so that the exports can say which tail it is.
results::Statistic figure(const char* name, const char* label, double stat, double df) {
  return results::make_statistic(name, label, stat, df, gofms::khisquare(stat, df), "upper-tail");
}

}  // namespace

// JMV adds the two component sums and AS adds the likelihood-ratio test on top of that: for
// example, Test3G 12.4 on 8 df and Test M 5.1 on 4 give JMV 17.5 on 12, and an LRT of 3.2 on 2
// makes AS 20.7 on 14.
results::TestResult overall_result(int gg, const gofms::Components& test3g, const gofms::Components& testm,
                                   const LrtResult& fits) {
  const gofms::ComponentSum g3 = gofms::sum_components(test3g);
  const gofms::ComponentSum tm = gofms::sum_components(testm);
  const double sta_jmv = g3.statistic + tm.statistic;
  const double dl_jmv = g3.df + tm.df;
  // The AS line needs the likelihood-ratio test: when that is not computable (a fit that
  // did not converge, ranks that give a negative df) neither is the AS line.
  const LrtTest lrt = lrt_test(fits);
  const double sta_as = sta_jmv + lrt.statistic;
  const double dl_as = dl_jmv + lrt.df;
  // The four statistics go in listing order, and render_overall and evidence_of find them by name,
  // so the names "test3g", "testm", "jmv" and "as" must stay as they are.
  results::TestResult r = results::make_test_result(results::TestKind::Overall, gg);
  r.statistics.push_back(figure("test3g", "Test 3G", g3.statistic, g3.df));
  r.statistics.push_back(figure("testm", "Test M", tm.statistic, tm.df));
  r.statistics.push_back(figure("jmv", "Goodness-of fit Test for the JMV Model", sta_jmv, dl_jmv));
  r.statistics.push_back(figure("as", "Goodness-of fit Test for the AS Model", sta_as, dl_as));
  if (!lrt.computable()) {
    // back() is the AS statistic because it was pushed last.
    results::Statistic& as = r.statistics.back();
    as.p = as.value;  // NaN, not khisquare's answer for a NaN statistic
    as.reading = "Not computable: " + lrt.not_computable + ".";
  }
  return r;
}

Lines render_overall(const results::TestResult& r) {
  static const char* const titles[] = {
      "------------- Test 3G (sta, pval, df) ----------------------------------",
      "------------- Test M (sta, pval, df) ----------------------------------",
      "------------- Goodness-of fit Test for the JMV Model (sta, pval, df) ----------------------------------",
      "------------- Goodness-of fit Test for the AS Model (sta, pval, df) ----------------------------------",
  };
  static const char* const names[] = {"test3g", "testm", "jmv", "as"};
  Lines out;
  out.push_back("GLOBAL MULTISITE TEST, group =" + num2str(r.group));
  for (int k = 0; k < 4; ++k) {
    // find_statistic's result is used without a null check, so r must hold all four names, as
    // overall_result builds it.
    const results::Statistic* s = results::find_statistic(r, names[k]);
    out.emplace_back(titles[k]);
    out.push_back(format_values("%7.3f", {s->value, s->p, s->df}));
    // The extra line appears only for a NaN statistic that carries a reason, which overall_result
    // gives the AS line when the LRT is not computable.
    if (std::isnan(s->value) && !s->reading.empty()) {
      out.push_back(s->reading);
    }
  }
  return out;
}

}  // namespace tallix::jmvas
