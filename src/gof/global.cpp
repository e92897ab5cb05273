// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/global.hpp"

#include "gof/result.hpp"

namespace tallix::gof {

Lines strtg(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m) {
  // The listing is rendered from the GLOBAL TestResult, the same value the other output forms of
  // the result are built from.
  return render_global(global_result(X, effX, m));
}

}  // namespace tallix::gof
