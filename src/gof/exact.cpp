// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/exact.hpp"

#include "stats/exact.hpp"

namespace tallix::gof {

ExactTest exactgn(const Mat& X) {
  // stats::count_table(X) feeds the shared enumerator; only its p-value and the number of tables
  // visited are kept.
  const stats::ExactEnumeration e = stats::exact_independence(stats::count_table(X));
  return {e.p_value, e.tables};
}

}  // namespace tallix::gof
