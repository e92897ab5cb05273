// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/group_view.hpp"

namespace tallix::app {

// j is 1-based: column j - 1 of effX becomes the view's counts, as doubles, and X is only pointed
// to.
gofms::GroupView view_of(const data::HistorySet& d, int j) {
  gofms::GroupView view;
  view.borrowed = &d.X;
  view.eff = d.effX.col(j - 1).cast<double>();
  view.ns = d.max_site();
  view.nc = static_cast<int>(d.K());
  return view;
}

}  // namespace tallix::app
