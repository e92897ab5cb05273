// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the TRANSFORM DATA menu that rewrite the data set: each stores what its
// transformation returns in place of the old data, adds its line to the log-book and
// shows the data summary.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/dialogs.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "transform/clean.hpp"
#include "transform/group.hpp"
#include "transform/group_columns.hpp"
#include "transform/trap_dep.hpp"

namespace tallix::app {

namespace {

void store(CommandContext& p, transform::Histories h, const char* log_line) {
  p.data.X = std::move(h.Y);
  p.data.effX = std::move(h.effY);
  p.logbook.emplace_back(log_line);
  p.data_changed();
  p.display = Display::Summary;
}

void store_histories(CommandContext& p, HistoryMatrix X, const char* log_line) {
  p.data.X = std::move(X);
  p.logbook.emplace_back(log_line);
  p.data_changed();
  p.display = Display::Summary;
}

// The three group-range commands differ in their texts and in what they do with the range.
struct RangeCommand {
  Command command;
  bool needs_grouped;          // Pool groups: only on grouped histories
  const char* only_one_group;  // message when g = 1
  const char* title;           // title of both dialogs
  bool last_defaults_to_g;     // default of the second dialog: g, else "1"
  const char* log_line;
  // The new counts for groups first..last (0-based), or the message of a refusal.
  Expected<CountMatrix> (*apply)(const CountMatrix&, Index, Index);
  // The group names after the same change (names not empty).
  std::vector<std::string> (*rename)(const std::vector<std::string>&, Index, Index);
};

using Names = std::vector<std::string>;
using NamesIt = Names::difference_type;

const RangeCommand k_range_commands[] = {
    {Command::ExtractGroups, false, " There is only one group to extract.", "Extraction of groups", true,
     "extract groups",
     [](const CountMatrix& effX, Index first, Index last) -> Expected<CountMatrix> {
       return transform::extract_groups(effX, first, last);
     },
     [](const Names& names, Index first, Index last) {
       return Names(names.begin() + static_cast<NamesIt>(first), names.begin() + static_cast<NamesIt>(last) + 1);
     }},
    {Command::PoolGroups, true, " There is only one group to pool.", "Pool of groups", false, "pool groups",
     transform::pool_groups,
     [](const Names& names, Index first, Index last) {
       // The pooled group is named by the names it holds, "males+females".
       Names out(names.begin(), names.begin() + static_cast<NamesIt>(first));
       std::string pooled;
       for (Index j = first; j <= last; ++j) {
         const std::string& n = names[static_cast<std::size_t>(j)];
         pooled += (j == first ? "" : "+") + (n.empty() ? std::to_string(j + 1) : n);
       }
       out.push_back(pooled);
       out.insert(out.end(), names.begin() + static_cast<NamesIt>(last) + 1, names.end());
       return out;
     }},
    {Command::SuppressGroups, false, " There is only one group to suppress.", "Suppress groups", false,
     "Supress groups", transform::suppress_groups, [](const Names& names, Index first, Index last) {
       Names out(names.begin(), names.begin() + static_cast<NamesIt>(first));
       out.insert(out.end(), names.begin() + static_cast<NamesIt>(last) + 1, names.end());
       return out;
     }}};

}  // namespace

namespace handlers {

void clean(CommandContext& p) {
  transform::Histories cleaned = transform::cleanhist(p.data.X, p.data.effX);
  const Index deleted = p.data.N() - cleaned.Y.rows();
  p.ui.message(Caption::Warning, ">" + std::to_string(deleted) + "< histories were deleted from data");
  store(p, std::move(cleaned), "clean data");
}

void reverse_time(CommandContext& p) {
  auto reversed = transform::reverse_time(p.data.X, p.data.effX);
  if (!reversed) {
    p.fail(reversed.error());
    return;
  }
  store_histories(p, std::move(*reversed), "reverse time");
}

void one_stratum(CommandContext& p) {
  store_histories(p, transform::to_one_stratum(p.data.X), "multistrata to one stratum");
  p.data.nsite = 1;
  p.data.state_letters.clear();
}

// One dialog per stratum, in order. An answer that is not a whole number from 0 to the
// largest site number the readers accept asks again; 0 removes the stratum from the
// histories ("not seen"). Cancel at any stratum ends the command with the data and the
// log-book as they were.
void recode_strata(CommandContext& p) {
  const int S = data::max_site(p.data.X);
  std::vector<int> new_numbers(static_cast<size_t>(S), 0);
  for (int s = 1; s <= S; ++s) {
    auto answer = ask_whole_number(
        p.ui, {"give new numbers for old strata", "new number in place of? ",
               "Stratum " + std::to_string(s) + " of " + std::to_string(S) +
                   ": its new number; 0 removes it from the histories.",
               std::to_string(s), refuse_outside(0, data::k_max_site)});
    if (!answer) {
      p.display = Display::Nothing;
      return;
    }
    new_numbers[static_cast<size_t>(s - 1)] = static_cast<int>(*answer);
  }
  store_histories(p, transform::recode_strata(p.data.X, new_numbers), "recode strata");
  p.data.nsite = data::max_site(p.data.X);
  // The new numbers are no longer those the letters were read as.
  p.data.state_letters.clear();
}

void suppress_first_capture(CommandContext& p) {
  store(p, transform::sup1cap(p.data.X, p.data.effX), "suppress first capture");
}

void split_trap_dep(CommandContext& p) {
  store(p, transform::preptrap(p.data.X, p.data.effX), "split for trap-dep analysis");
}

void age_trap_dep(CommandContext& p) {
  store(p, transform::prepagetrap(p.data.X, p.data.effX), "split for age & trap-dep analysis");
}

void group(CommandContext& p) {
  auto grouped = transform::group_data(p.data.X, p.data.effX);
  if (!grouped) {
    p.fail(grouped.error());
    return;
  }
  store(p, std::move(*grouped), "group capture histories");
  p.data.group = 1;
}

void ungroup(CommandContext& p) {
  store(p, transform::ungroup_data(p.data.X, p.data.effX), "un-group capture histories");
  p.data.group = 0;
}

// Extract groups, Pool groups, Suppress groups: a range of groups asked for, then the
// counts and names changed as the command's row of k_range_commands says.
void group_range(CommandContext& p) {
  const Command command = p.running().command;
  const auto* found = std::find_if(std::begin(k_range_commands), std::end(k_range_commands),
                                   [command](const RangeCommand& r) { return r.command == command; });
  assert(found != std::end(k_range_commands));
  const RangeCommand& c = *found;
  const Index g = p.data.g();
  if (g == 1) {
    p.fail(c.only_one_group);
    return;
  }
  if (c.needs_grouped && p.data.group != 1) {
    p.fail(" You must group before pooling.");
    return;
  }
  // From here on the summary is shown, on the unchanged data when the command stops.
  p.display = Display::Summary;
  auto first = ask_whole_number(p.ui, {c.title, "Enter the number of the first group:",
                                       "The first group of the range, from 1 to " + std::to_string(g) + ".", "1",
                                       refuse_outside(1, g)});
  if (!first) {
    return;
  }
  const long long i1 = *first;
  auto last = ask_whole_number(
      p.ui, {c.title, "Enter the number of the last group:",
             "The last group of the range, from " + std::to_string(i1) + " to " + std::to_string(g) + ".",
             c.last_defaults_to_g ? std::to_string(g) : "1", refuse_outside(i1, g)});
  if (!last) {
    return;
  }
  auto counts = c.apply(p.data.effX, static_cast<Index>(i1 - 1), static_cast<Index>(*last - 1));
  if (!counts) {
    p.ui.message(Caption::Error, counts.error());
    return;
  }
  if (p.data.group_names.size() == static_cast<std::size_t>(g)) {
    p.data.group_names = c.rename(p.data.group_names, static_cast<Index>(i1 - 1), static_cast<Index>(*last - 1));
  }
  p.data.effX = std::move(*counts);
  p.logbook.emplace_back(c.log_line);
  p.data_changed();
}

}  // namespace handlers

}  // namespace tallix::app
