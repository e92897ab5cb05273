// The overall multisite goodness-of-fit listing: Test3G and Test M summed into the test of
// the JMV model, plus the JMV-versus-AS likelihood-ratio statistic for the AS model.
#pragma once

#include "common/types.hpp"

namespace tallix::jmvas {

// Lines of one group gg (1-based) of "Sum of MultiSite TESTs ":
//   "GLOBAL MULTISITE TEST, group =<gg>"
//   Test3G: sum3G = sum of column 0 of test3GG over the rows whose statistic is not NaN,
//           dl3G = sum of column 2 over the same rows, p = upper chi-square tail;
//   Test M: the same over testMTEC;
//   JMV:    sum3G + sumM with dl3G + dlM;
//   AS:     the JMV sums plus devAS - devJMV and dfJMV - dfAS;
// each under its dashed title line, as statistic, p-value and degrees of freedom in
// "%7.3f". A p-value is NaN when its degrees of freedom sum to 0, and 1 when its
// statistic is <= 0. test3GG rows: [statistic, p, df, occasion, site, exact];
// testMTEC rows: [statistic, p, df, occasion].
Lines strtgmsori(int gg, const Mat& test3GG, const Mat& testMTEC, double devAS, double dfAS, double devJMV,
                 double dfJMV);

}  // namespace tallix::jmvas
