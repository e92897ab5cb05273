// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history_set.hpp"

namespace tallix::data {

int max_site(const HistoryMatrix& X) { return X.size() == 0 ? 0 : X.maxCoeff(); }

int grouped_flag(const CountMatrix& effX) { return (effX.size() > 0 && effX.cwiseAbs().maxCoeff() > 1) ? 1 : 0; }

}  // namespace tallix::data
