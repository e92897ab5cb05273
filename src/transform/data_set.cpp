// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/data_set.hpp"

#include <optional>
#include <utility>

#include "transform/clean.hpp"
#include "transform/group.hpp"
#include "transform/group_columns.hpp"
#include "transform/trap_dep.hpp"

namespace tallix::transform {

namespace {

using data::Change;
using Names = std::vector<std::string>;

// Hands the matrices of h to with_histories by move.
data::HistorySet with(const data::HistorySet& d, Histories h, Change change) {
  return data::with_histories(d, std::move(h.Y), std::move(h.effY), change);
}

// What a group-range command does with groups first..last.
enum class Range { Kept, Pooled, Dropped };

// The names of d's groups after `range` was done to groups first..last (0-based); nothing
// when d's groups have no names.
std::optional<Names> renamed(const data::HistorySet& d, Index first, Index last, Range range) {
  // Names are carried only when there is exactly one per group. Otherwise every range command
  // leaves the groups unnamed.
  if (d.group_names.size() != static_cast<std::size_t>(d.g())) {
    return std::nullopt;
  }
  const auto name = [&](Index j) -> const std::string& { return d.group_names[static_cast<std::size_t>(j)]; };
  Names out;
  for (Index j = 0; j < d.g(); ++j) {
    const bool in_range = j >= first && j <= last;
    // The first group of a pooled range takes the joined name; the other groups in the range fall
    // to the next branch and are left out.
    if (range == Range::Pooled && j == first) {
      // The pooled group is named by the names it holds, "males+females".
      std::string pooled;
      for (Index k = first; k <= last; ++k) {
        // A group with an empty name is written as its 1-based number. Example: names {"males",
        // "females", ""} pooled over 0..2 give "males+females+3".
        pooled += (k == first ? "" : "+") + (name(k).empty() ? std::to_string(k + 1) : name(k));
      }
      out.push_back(std::move(pooled));
    } else if (in_range == (range == Range::Kept)) {
      out.push_back(name(j));
    }
  }
  return out;
}

}  // namespace

data::HistorySet cleanhist(const data::HistorySet& d) { return with(d, cleanhist(d.X, d.effX), Change::SameSites); }

data::HistorySet remove_first_captures(const data::HistorySet& d) {
  return with(d, remove_first_captures(d.X, d.effX), Change::SameSites);
}

Expected<data::HistorySet> reverse_time(const data::HistorySet& d) {
  auto reversed = reverse_time(d.X, d.effX);
  if (!reversed) {
    return Error{reversed.error()};
  }
  // Only the histories change: the counts stay as they were and the error text passes through
  // unchanged.
  return data::with_histories(d, std::move(*reversed), d.effX, Change::SameSites);
}

data::HistorySet to_one_stratum(const data::HistorySet& d) {
  // The counts are unchanged, and Change::OneSite tells settle that there is now a single site.
  return data::with_histories(d, to_one_stratum(d.X), d.effX, Change::OneSite);
}

data::HistorySet recode_strata(const data::HistorySet& d, const std::vector<int>& new_numbers) {
  return data::with_histories(d, recode_strata(d.X, new_numbers), d.effX, Change::Renumbered);
}

data::HistorySet trap_split(const data::HistorySet& d) { return with(d, trap_split(d.X, d.effX), Change::SameSites); }

data::HistorySet trap_split_by_age(const data::HistorySet& d) {
  return with(d, trap_split_by_age(d.X, d.effX), Change::SameSites);
}

Expected<data::HistorySet> group_data(const data::HistorySet& d) {
  auto grouped = group_data(d.X, d.effX);
  if (!grouped) {
    return Error{grouped.error()};
  }
  return with(d, std::move(*grouped), Change::Grouped);
}

data::HistorySet ungroup_data(const data::HistorySet& d) {
  return with(d, ungroup_data(d.X, d.effX), Change::Ungrouped);
}

data::HistorySet extract_groups(const data::HistorySet& d, Index first, Index last) {
  // The histories stay as they are; only the counts lose columns, and the group names follow
  // Range::Kept.
  return data::with_histories(d, d.X, extract_groups(d.effX, first, last), Change::SameSites,
                              renamed(d, first, last, Range::Kept));
}

Expected<data::HistorySet> pool_groups(const data::HistorySet& d, Index first, Index last) {
  auto counts = pool_groups(d.effX, first, last);
  if (!counts) {
    return Error{counts.error()};
  }
  return data::with_histories(d, d.X, std::move(*counts), Change::SameSites, renamed(d, first, last, Range::Pooled));
}

Expected<data::HistorySet> suppress_groups(const data::HistorySet& d, Index first, Index last) {
  auto counts = suppress_groups(d.effX, first, last);
  if (!counts) {
    return Error{counts.error()};
  }
  return data::with_histories(d, d.X, std::move(*counts), Change::SameSites, renamed(d, first, last, Range::Dropped));
}

Expected<data::HistorySet> append(const data::HistorySet& d, const HistoryMatrix& X, const CountMatrix& effX,
                                  std::string name) {
  // The number of rows and the number of groups may differ between the two files; only the
  // occasions must match.
  if (X.cols() != d.K()) {
    return Error{" DATA has incompatible histories size"};
  }
  const Index N = d.N(), N2 = X.rows(), g = d.g(), g2 = effX.cols();
  HistoryMatrix Y(N + N2, d.K());
  // The comma initializer stacks d's histories above the appended ones.
  Y << d.X, X;
  // Starting from zero leaves each file's counts at 0 in the other file's groups.
  CountMatrix effY = CountMatrix::Zero(N + N2, g + g2);
  effY.topLeftCorner(N, g) = d.effX;
  effY.bottomRightCorner(N2, g2) = effX;
  std::optional<Names> names;
  // When d has no names, names stays empty and with_histories gets no names.
  if (!d.group_names.empty()) {
    names = d.group_names;
    names->resize(static_cast<std::size_t>(g + g2));  // the appended groups have no name
  }
  data::HistorySet out = data::with_histories(d, std::move(Y), std::move(effY), Change::Appended, std::move(names));
  // The name is set after with_histories, so it is the name the appended data set keeps.
  out.name = std::move(name);
  return out;
}

}  // namespace tallix::transform
