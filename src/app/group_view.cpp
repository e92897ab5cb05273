#include "app/group_view.hpp"

#include "data/history_set.hpp"

namespace tallix::app {

void publish_data(Program& p) {
  p.group_view.ng = 1;
  p.group_view.ns = data::max_site(p.data.X);
  p.group_view.nc = static_cast<int>(p.data.K());
}

const gofms::GroupView& publish_group(Program& p, int j) {
  p.group_view.his = p.data.X;
  p.group_view.eff = p.data.effX.col(j - 1);
  return p.group_view;
}

}  // namespace tallix::app
