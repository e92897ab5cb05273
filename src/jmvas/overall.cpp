#include "jmvas/overall.hpp"

#include <cmath>

#include "common/stats.hpp"
#include "common/text.hpp"

namespace tallix::jmvas {

namespace {

struct Sum {
  double stat = 0;
  double df = 0;
};

// Components with a NaN statistic (empty batches, unavailable occasions) are left out.
Sum sum_rows(const Mat& rows) {
  Sum s;
  for (Index i = 0; i < rows.rows(); ++i) {
    if (!std::isnan(rows(i, 0))) {
      s.stat += rows(i, 0);
      s.df += rows(i, 2);
    }
  }
  return s;
}

void add_block(Lines& out, const char* title, const Sum& s) {
  out.emplace_back(title);
  out.push_back(format_values("%7.3f", {s.stat, chi2_upper_tail(s.stat, s.df), s.df}));
}

}  // namespace

Lines strtgmsori(int gg, const Mat& test3GG, const Mat& testMTEC, double devAS, double dfAS, double devJMV,
                 double dfJMV) {
  const Sum g3 = sum_rows(test3GG);
  const Sum tm = sum_rows(testMTEC);
  const Sum jmv{g3.stat + tm.stat, g3.df + tm.df};
  const Sum as{jmv.stat + (devAS - devJMV), jmv.df + (dfJMV - dfAS)};
  Lines out;
  out.push_back("GLOBAL MULTISITE TEST, group =" + num2str(gg));
  add_block(out, "------------- Test 3G (sta, pval, df) ----------------------------------", g3);
  add_block(out, "------------- Test M (sta, pval, df) ----------------------------------", tm);
  add_block(out,
            "------------- Goodness-of fit Test for the JMV Model (sta, pval, df) ----------------------------------",
            jmv);
  add_block(out,
            "------------- Goodness-of fit Test for the AS Model (sta, pval, df) ----------------------------------",
            as);
  return out;
}

}  // namespace tallix::jmvas
