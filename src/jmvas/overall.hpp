// SPDX-License-Identifier: GPL-3.0-or-later
// The overall multisite goodness-of-fit listing: Test3G and Test M summed into the test of
// the JMV model, plus the JMV-versus-AS likelihood-ratio statistic for the AS model.
#pragma once

#include "common/types.hpp"
#include "gofms/results.hpp"
#include "jmvas/jmvasfit.hpp"
#include "results/result.hpp"

namespace tallix::jmvas {

// Lines of one group gg (1-based) of "Sum of MultiSite TESTs ":
//   "GLOBAL MULTISITE TEST, group =<gg>"
//   Test3G: sum3G, dl3G = sums of the statistics and degrees of freedom of the components
//           of test3g whose statistic is not NaN;
//   Test M: sumM, dlM, the same over testm;
//   JMV:    staJMV = sum3G + sumM on dlJMV = dl3G + dlM degrees of freedom;
//   AS:     staAS = staJMV + (devAS - devJMV) on dlAS = dlJMV + (rankJMV - rankAS);
// each under its dashed title line as statistic, p-value (upper chi-square tail: NaN for 0
// degrees of freedom, 1 for a statistic <= 0) and degrees of freedom, in "%7.3f".
// When the likelihood-ratio test is not computable (lrt_test), the AS line's three
// figures are NaN and one more line after them gives the reason.
// The same as the TestResult "OVERALL" of group gg, with the statistics "test3g", "testm",
// "jmv" and "as" (each a value, its df and its p-value) in listing order.
results::TestResult overall_result(int gg, const gofms::Components& test3g, const gofms::Components& testm,
                                   const LrtResult& fits);

// The lines of an "OVERALL" TestResult.
Lines render_overall(const results::TestResult& r);

}  // namespace tallix::jmvas
