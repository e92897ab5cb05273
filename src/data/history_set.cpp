// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history_set.hpp"

namespace tallix::data {

std::string group_name(const HistorySet& d, Index j) {
  const auto k = static_cast<std::size_t>(j - 1);
  return j >= 1 && static_cast<Index>(d.group_names.size()) == d.g() && k < d.group_names.size() ? d.group_names[k]
                                                                                                 : std::string();
}

int max_site(const HistoryMatrix& X) { return X.size() == 0 ? 0 : X.maxCoeff(); }

int grouped_flag(const CountMatrix& effX) { return (effX.size() > 0 && effX.cwiseAbs().maxCoeff() > 1) ? 1 : 0; }

}  // namespace tallix::data
