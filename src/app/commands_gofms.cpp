// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the "GOODNESS-OF-FIT for Multistate" menu: Test WBWA, TEST3G and TESTM, and
// the directional components of Test3G (transience, next capture) and Test M (immediate,
// later).
#include <algorithm>
#include <cassert>
#include <iterator>

#include "app/group_view.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "data/history_set.hpp"
#include "gofms/directional.hpp"
#include "gofms/result.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"

namespace tallix::app {

namespace {

// The multisite tests and the directional components, each run for every selected group:
// what it needs (more than one site, occasions) and its refusals, the title of its
// listing, and how group j's result and lines are made. A directional component keeps the
// preconditions of the whole test it splits, and the later component of Test M needs one
// occasion more (its first table is about occasions t + 2 and after).
struct MultisiteTest {
  Command command;
  const char* one_site_refusal;  // refused on data of one site with this text; nullptr: allowed
  Index min_occasions;
  const char* refusal;
  const char* title;
  results::TestResult (*make)(const gofms::GroupView& view, int j, const gofms::Console& console);
  Lines (*render)(const results::TestResult& r);
};

using gofms::Console;
using gofms::GroupView;

const MultisiteTest k_multisite_tests[] = {
    // With fewer than 3 occasions no occasion has both a past and a future.
    {Command::TestWbwa, " You can not make TESTWBWA for one site", 3,
     " You can not make TESTWBWA if the number of occasion <3", "Test WBWA",
     [](const GroupView& v, int j, const Console& c) {
       return gofms::components_result(results::TestKind::Wbwa, j, gofms::test3g_split_components(v, c).wbwa);
     },
     gofms::render_wbwa},
    {Command::Test3G, nullptr, 3, " You can not make TEST3G if the number of occasion <3", "Test 3G",
     [](const GroupView& v, int j, const Console& c) {
       return gofms::components_result(results::TestKind::Test3G, j, gofms::test3g_components(v, c).test3g);
     },
     gofms::render_test3g},
    {Command::TestM, nullptr, 4, " You can not make TEST M if number of occasion <4", "Test M",
     [](const GroupView& v, int j, const Console& c) { return gofms::testm_result(j, gofms::testm_components(v, c)); },
     gofms::render_testm},
    {Command::Test3GTransience, nullptr, 3, " You can not make TEST3G if the number of occasion <3",
     "Test3G transience",
     [](const GroupView& v, int j, const Console& c) {
       return gofms::transience_result(j, gofms::test3g_directional(v, c).transience);
     },
     gofms::render_directional},
    {Command::Test3GNext, nullptr, 3, " You can not make TEST3G if the number of occasion <3", "Test3G next capture",
     [](const GroupView& v, int j, const Console& c) {
       return gofms::next_capture_result(j, gofms::test3g_directional(v, c).next);
     },
     gofms::render_directional},
    {Command::TestMImmediate, nullptr, 4, " You can not make TEST M if number of occasion <4", "Test M immediate",
     [](const GroupView& v, int j, const Console& c) {
       return gofms::immediate_result(j, gofms::testm_directional(v, c).immediate);
     },
     gofms::render_directional},
    {Command::TestMLater, nullptr, 5, " You can not make TEST M later if number of occasion <5", "Test M later",
     [](const GroupView& v, int j, const Console& c) {
       return gofms::later_result(j, gofms::testm_directional(v, c).later);
     },
     gofms::render_directional},
};

}  // namespace

// Test WBWA, TEST3G, TESTM and the directional components: the command's row of
// k_multisite_tests run for every selected group.
void handlers::multisite_test(CommandContext& p) {
  const Command command = p.running().command;
  const auto* t = std::find_if(std::begin(k_multisite_tests), std::end(k_multisite_tests),
                               [command](const MultisiteTest& m) { return m.command == command; });
  assert(t != std::end(k_multisite_tests));
  if (t->one_site_refusal != nullptr && p.data.max_site() <= 1) {
    p.fail(t->one_site_refusal);
    return;
  }
  if (p.data.K() < t->min_occasions) {
    p.fail(t->refusal);
    return;
  }
  const Console console = [&p](const std::string& line) { p.console(line); };
  p.run_per_group(t->title, [&p, &console, t](int j) {
    results::TestResult r = t->make(view_of(p.data, j), j, console);
    Lines lines = t->render(r);
    p.add_test(std::move(r));
    return lines;
  });
}

}  // namespace tallix::app
