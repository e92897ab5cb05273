// SPDX-License-Identifier: GPL-3.0-or-later
// What the command loop checks before a command does any work: that a test has captures
// to test, and that the memory the command would take fits the budget of the machine.
#pragma once

#include <string>

#include "app/program.hpp"
#include "common/status.hpp"

namespace tallix::app {

// The memory a command would allocate for the current data and group selection, worked
// out from the dimensions alone (sites s, occasions K, groups g, selected groups, counts),
// and what needs it; for the commands whose time grows faster than the data (the m-array
// and the tables built from it: with the square of the number of occasions and sites) the
// time too, else 0.
struct WorkSize {
  double bytes = 0;    // a double: the products of dimensions read from a file can pass 2^64
  std::string what;    // "the m-array of 3 sites, 7 occasions and 2 groups and its listing"
  double seconds = 0;  // estimated on a machine of today, within a factor of a few
};

// The estimates the command table's rows name (CommandInfo::estimate). Commands whose
// needs are of the order of the data already held (reading, writing, most
// transformations, the single-state component tests built from the histories) name none.
namespace estimates {
WorkSize marray(const CommandContext& p);               // M-ARRAY: built again, and its listing
WorkSize marray_files(const CommandContext& p);         // the m-array, one file per group
WorkSize marray_tests(const CommandContext& p);         // the tests that read the m-array
WorkSize korvo_tables(const CommandContext& p);         // the Korvo tables
WorkSize test3g_tables(const CommandContext& p);        // Test3G, WBWA and the Test3G components
WorkSize testm_tables(const CommandContext& p);         // Test M and its components
WorkSize jmv_as_fits(const CommandContext& p);          // the JMV and AS fits
WorkSize multisite_sums(const CommandContext& p);       // every multisite test and fit
WorkSize ungrouped_histories(const CommandContext& p);  // one history per animal
}  // namespace estimates

// Refuses a command before it starts, with an error box, when
//  - it is a goodness-of-fit test (its row's tests_captures) and the data hold no capture at all (then there is no
//    site, and the refusals about sites or occasions would give a wrong reason):
//    " The data hold no capture: there is nothing to test";
//  - it adds counts up in double precision (its row's sums_counts: the m-array, the tests,
//    the Korvo and m-array files) and the magnitudes of a group's counts add up to more
//    than 2^53, beyond which a double does not hold every whole number: check_exact_sums;
//  - the memory of its row's estimate exceeds memory_budget(): the message gives the
//    figure, what needs it and the budget;
//  - its estimated time is p.long_work_seconds (a minute) or more and p.long_work says so: LongWork::Ask asks
//    the user (a question with the estimate), LongWork::Refuse refuses with the estimate.
// True when refused; the data and everything derived from them are left as they were.
bool refuse_before_work(CommandContext& p, const CommandInfo& info);

// Ok unless the magnitudes of some group's counts add up to more than 2^53; then the
// refusal.
Status check_exact_sums(const data::HistorySet& d);

// The estimated time of work in words: "about 40 seconds", "about 3 minutes", "about 2
// hours".
std::string duration_text(double seconds);

}  // namespace tallix::app
