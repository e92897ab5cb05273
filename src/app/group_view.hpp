// Publishing the group view the multistate tests and the JMV/AS fits run on.
#pragma once

#include "app/program.hpp"
#include "gofms/group_view.hpp"

namespace tallix::app {

// Publishes the parts of p.group_view that do not depend on the group: ng = 1,
// ns = max(max(X)), nc = K. The other members keep their values.
void publish_data(Program& p);

// Publishes the histories and the counts of group j (1-based, 1 <= j <= g):
// his = X, eff = effX(:, j); returns p.group_view.
const gofms::GroupView& publish_group(Program& p, int j);

}  // namespace tallix::app
