// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/group_view.hpp"

namespace tallix::app {

gofms::GroupView view_of(const data::HistorySet& d, int j) {
  gofms::GroupView view;
  view.his = d.X;
  view.eff = d.effX.col(j - 1).cast<double>();
  view.ns = data::max_site(d.X);
  view.nc = static_cast<int>(d.K());
  return view;
}

}  // namespace tallix::app
