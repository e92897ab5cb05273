// SPDX-License-Identifier: GPL-3.0-or-later
// The transformations of the TRANSFORM DATA menu and Append, on a whole data set: each
// returns the data set the command leaves, its histories and counts made by the functions
// of clean.hpp, trap_dep.hpp, group.hpp and group_columns.hpp, and the fields that follow
// them set by data::settle after what the transformation did (data::Change). A command
// stores what it gets in place of the old data set; it never repairs a field itself.
#pragma once

#include <string>
#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"
#include "data/history_set.hpp"

namespace tallix::transform {

// "Clean data": the histories without capture or without animal removed (cleanhist).
data::HistorySet cleanhist(const data::HistorySet& d);

// "Suppress first capture" (remove_first_captures).
data::HistorySet remove_first_captures(const data::HistorySet& d);

// "Reverse time"; fails as reverse_time of the matrices does.
Expected<data::HistorySet> reverse_time(const data::HistorySet& d);

// "Multistrata to one strata": every capture in site 1, nsite = 1, the letters gone.
data::HistorySet to_one_stratum(const data::HistorySet& d);

// "Recode strata" with new_numbers (recode_strata of the matrices): nsite counted again,
// the letters gone.
data::HistorySet recode_strata(const data::HistorySet& d, const std::vector<int>& new_numbers);

// The trap-dependence splits (trap_split, trap_split_by_age). The split by age makes K g
// groups: the group names go.
data::HistorySet trap_split(const data::HistorySet& d);
data::HistorySet trap_split_by_age(const data::HistorySet& d);

// "Group capture histories" (group_data, group = 1) and "Un-group" (ungroup_data, group = 0).
Expected<data::HistorySet> group_data(const data::HistorySet& d);
data::HistorySet ungroup_data(const data::HistorySet& d);

// Extract, pool and suppress groups first..last (0-based, inclusive), as the functions of
// group_columns.hpp do to the counts and with their refusals. Named groups keep their
// names; the pooled group is named by the names it holds, "males+females" (the number of
// a group without a name in its place).
data::HistorySet extract_groups(const data::HistorySet& d, Index first, Index last);
Expected<data::HistorySet> pool_groups(const data::HistorySet& d, Index first, Index last);
Expected<data::HistorySet> suppress_groups(const data::HistorySet& d, Index first, Index last);

// "Append": the histories X and counts effX of another file below those of d, its groups
// after d's (each file's counts zero in the other's groups), the data set named `name`.
// The appended groups have no name; nsite stays as counted for d; the letters go. Fails
// with " DATA has incompatible histories size" when X has not d's number of occasions.
Expected<data::HistorySet> append(const data::HistorySet& d, const HistoryMatrix& X, const CountMatrix& effX,
                                  std::string name);

}  // namespace tallix::transform
