// SPDX-License-Identifier: GPL-3.0-or-later
// Trap-dependence splits: every capture history cut into pieces of one release and one
// recapture, so that each recapture event becomes a history of its own.
#pragma once

#include "common/types.hpp"
#include "transform/histories.hpp"

namespace tallix::transform {

// For each history i of X in order, with c_1 < ... < c_s its capture occasions (s >= 1;
// never-seen histories give nothing), the pieces, each a row of K columns that is zero
// except where stated:
//   pair j, j = 1..s-1: sites of columns c_j and c_j+1 kept; counts -|effX(i,:)| (released
//     at c_j, recaptured at c_j+1 and removed);
//   last, only when some effX(i,l) > 0: site of column c_s kept; counts max(effX(i,:), 0)
//     (released at the last capture and never seen again).
// effY has the groups of effX. Preconditions: X.rows() == effX.rows(). Never fails.
Histories trap_split(const HistoryMatrix& X, const CountMatrix& effX);

// The same pieces in the same order, spread over K*g groups by age: the counts of former
// group l (0-based) of a piece released at occasion o go to column K*l + (o - c_1), the
// age class since first capture (0 for a release at the first capture); the other
// columns of the row are 0. The release occasion of pair j is c_j, that of the last
// piece c_s. Preconditions as trap_split. Never fails.
Histories trap_split_by_age(const HistoryMatrix& X, const CountMatrix& effX);

}  // namespace tallix::transform
