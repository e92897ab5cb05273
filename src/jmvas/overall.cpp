#include "jmvas/overall.hpp"

#include "common/text.hpp"
#include "gofms/tools.hpp"

namespace tallix::jmvas {

namespace {

void add_block(Lines& out, const char* title, double stat, double df) {
  out.emplace_back(title);
  out.push_back(format_values("%7.3f", {stat, gofms::khisquare(stat, df), df}));
}

}  // namespace

Lines strtgmsori(int gg, const gofms::ComponentTable& test3GG, const gofms::TestMTable& testMTEC,
                 const LrtResult& fits) {
  const gofms::ComponentSum g3 = gofms::sum_components(test3GG);
  const gofms::ComponentSum tm = gofms::sum_components(testMTEC);
  const double sta_jmv = g3.statistic + tm.statistic;
  const double dl_jmv = g3.df + tm.df;
  // A JMV fit worse than the AS fit can make staAS negative; its p-value is then 1.
  const LrtTest lrt = lrt_test(fits);
  const double sta_as = sta_jmv + lrt.statistic;
  const double dl_as = dl_jmv + lrt.df;
  Lines out;
  out.push_back("GLOBAL MULTISITE TEST, group =" + num2str(gg));
  add_block(out, "------------- Test 3G (sta, pval, df) ----------------------------------", g3.statistic, g3.df);
  add_block(out, "------------- Test M (sta, pval, df) ----------------------------------", tm.statistic, tm.df);
  add_block(out,
            "------------- Goodness-of fit Test for the JMV Model (sta, pval, df) ----------------------------------",
            sta_jmv, dl_jmv);
  add_block(out,
            "------------- Goodness-of fit Test for the AS Model (sta, pval, df) ----------------------------------",
            sta_as, dl_as);
  return out;
}

}  // namespace tallix::jmvas
