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
#include "transform/data_set.hpp"

namespace tallix::app {

namespace {

void store(CommandContext& p, data::HistorySet changed, const char* log_line) {
  p.data = std::move(changed);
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
  // The data set with groups first..last (0-based) changed, or the message of a refusal.
  Expected<data::HistorySet> (*apply)(const data::HistorySet&, Index, Index);
};

const RangeCommand k_range_commands[] = {
    {Command::ExtractGroups, false, " There is only one group to extract.", "Extraction of groups", true,
     "extract groups",
     [](const data::HistorySet& d, Index first, Index last) -> Expected<data::HistorySet> {
       return transform::extract_groups(d, first, last);
     }},
    {Command::PoolGroups, true, " There is only one group to pool.", "Pool of groups", false, "pool groups",
     transform::pool_groups},
    {Command::SuppressGroups, false, " There is only one group to suppress.", "Suppress groups", false,
     "Supress groups", transform::suppress_groups}};

}  // namespace

namespace handlers {

void clean(CommandContext& p) {
  data::HistorySet cleaned = transform::cleanhist(p.data);
  const Index deleted = p.data.N() - cleaned.N();
  p.ui.message(Caption::Warning, ">" + std::to_string(deleted) + "< histories were deleted from data");
  store(p, std::move(cleaned), "clean data");
}

void reverse_time(CommandContext& p) {
  auto reversed = transform::reverse_time(p.data);
  if (!reversed) {
    p.fail(reversed.error());
    return;
  }
  store(p, std::move(*reversed), "reverse time");
}

void one_stratum(CommandContext& p) { store(p, transform::to_one_stratum(p.data), "multistrata to one stratum"); }

// One dialog per stratum, in order. An answer that is not a whole number from 0 to the
// largest site number the readers accept asks again; 0 removes the stratum from the
// histories ("not seen"). Cancel at any stratum ends the command with the data and the
// log-book as they were.
void recode_strata(CommandContext& p) {
  const int S = p.data.max_site();
  std::vector<int> new_numbers(static_cast<size_t>(S), 0);
  for (int s = 1; s <= S; ++s) {
    auto answer = ask_whole_number(p.ui, {"give new numbers for old strata", "new number in place of? ",
                                          "Stratum " + std::to_string(s) + " of " + std::to_string(S) +
                                              ": its new number; 0 removes it from the histories.",
                                          std::to_string(s), check_within(0, data::k_max_site)});
    if (!answer) {
      p.display = Display::Nothing;
      return;
    }
    new_numbers[static_cast<size_t>(s - 1)] = static_cast<int>(*answer);
  }
  store(p, transform::recode_strata(p.data, new_numbers), "recode strata");
}

void suppress_first_capture(CommandContext& p) {
  store(p, transform::remove_first_captures(p.data), "suppress first capture");
}

void split_trap_dep(CommandContext& p) { store(p, transform::trap_split(p.data), "split for trap-dep analysis"); }

void age_trap_dep(CommandContext& p) {
  store(p, transform::trap_split_by_age(p.data), "split for age & trap-dep analysis");
}

void group(CommandContext& p) {
  auto grouped = transform::group_data(p.data);
  if (!grouped) {
    p.fail(grouped.error());
    return;
  }
  store(p, std::move(*grouped), "group capture histories");
}

void ungroup(CommandContext& p) { store(p, transform::ungroup_data(p.data), "un-group capture histories"); }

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
  auto first = ask_whole_number(
      p.ui, {c.title, "Enter the number of the first group:",
             "The first group of the range, from 1 to " + std::to_string(g) + ".", "1", check_within(1, g)});
  if (!first) {
    return;
  }
  const long long i1 = *first;
  auto last = ask_whole_number(
      p.ui, {c.title, "Enter the number of the last group:",
             "The last group of the range, from " + std::to_string(i1) + " to " + std::to_string(g) + ".",
             c.last_defaults_to_g ? std::to_string(g) : "1", check_within(i1, g)});
  if (!last) {
    return;
  }
  auto changed = c.apply(p.data, static_cast<Index>(i1 - 1), static_cast<Index>(*last - 1));
  if (!changed) {
    p.ui.message(Caption::Error, changed.error());
    return;
  }
  store(p, std::move(*changed), c.log_line);
}

}  // namespace handlers

}  // namespace tallix::app
