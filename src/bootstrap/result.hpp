// SPDX-License-Identifier: GPL-3.0-or-later
// The bootstrap of one group as a value of the result model.
#pragma once

#include "bootstrap/bootstrap.hpp"
#include "results/result.hpp"

namespace tallix::bootstrap {

// The TestResult "BOOTSTRAP" of one group: the statistics of the listing, in its order
// ("observed" with its df, "p-bootstrap", "mean" with the mean df, "c-hat", "c-hat-df",
// "replicates" run, "not-computable"), the fitted model, and the statistic of every
// replicate run (NaN where not computable) for a plot of the distribution against the
// observed value. A group whose observed statistic is not computable has the
// "observed" statistic only (NaN) and no fit.
results::TestResult bootstrap_result(const GroupBootstrap& result);

// The TestResult "BOOTSTRAP" of a sum over groups (group 0, `groups` set): the same
// statistics without a fit; "observed" alone (NaN, the reason in its reading) when the sum
// is not computable.
results::TestResult bootstrap_sum_result(const SumBootstrap& result);

}  // namespace tallix::bootstrap
