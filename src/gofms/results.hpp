// SPDX-License-Identifier: GPL-3.0-or-later
// Component results of the multistate tests and their sums. The overall multisite test
// reads them too.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"
#include "results/result.hpp"

namespace tallix::gofms {

// The components of Test3G, 3G.Sm, 3G.SR, WBWA and Test M are results::Component values:
// one per (occasion, site) table, or per occasion for Test M. An empty batch, a table
// that could not be tested and one without degree of freedom are not computable (NaN
// statistic and p-value, df 0, the reason in the note); the sums leave them out.
using results::Components;

// Names of the rows and columns of a table being pooled; each merge joins the names, so
// that the pooled table still says what each of its rows and columns holds.
struct TableLabels {
  std::vector<std::string> rows;
  std::vector<std::string> cols;

  bool empty() const { return rows.empty() && cols.empty(); }
  // Row (column) `from` added into row (column) `into` and deleted; no-op without labels.
  void merge_rows(Index into, Index from);
  void merge_cols(Index into, Index from);
  // "pooled: rows (newly marked + from site 2) merged; columns (occasion 5 site 1 +
  // occasion 5 site 2), (...) merged", empty when no merge was recorded.
  std::string note() const;
};

// Sum of the components whose statistic is not NaN: statistic S, degrees of freedom D and
// p = khisquare(S, D) (NaN when D = 0).
struct ComponentSum {
  double statistic = 0;
  double p_value = 0;
  double df = 0;
};
ComponentSum sum_components(const Components& rows);

}  // namespace tallix::gofms
