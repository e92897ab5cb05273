// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the "GOODNESS-OF-FIT for Multistate" menu: Test WBWA, TEST3G and TESTM, and
// the directional components of Test3G (transience, next capture) and Test M (immediate,
// later).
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

gofms::Console console_of(CommandContext& p) {
  return [&p](const std::string& line) { p.console(line); };
}

// Runs one directional component for every selected group: `make` computes the result of
// group j. The preconditions are those of the whole test it splits, and the later
// component needs one occasion more (its first table is about occasions t + 2 and after).
template <typename Make>
void directional(CommandContext& p, int min_occasions, const char* refusal, const char* title, Make make) {
  if (p.data.K() < min_occasions) {
    p.fail(refusal);
    return;
  }
  const auto console = console_of(p);
  p.run_per_group(title, [&](int j) {
    results::TestResult r = make(view_of(p.data, j), j, console);
    Lines lines = gofms::render_directional(r);
    p.add_test(std::move(r));
    return lines;
  });
}

}  // namespace

namespace handlers {

void test_wbwa(CommandContext& p) {
  if (data::max_site(p.data.X) <= 1) {
    p.fail(" You can not make TESTWBWA for one site");
    return;
  }
  // With fewer than 3 occasions no occasion has both a past and a future.
  if (p.data.K() < 3) {
    p.fail(" You can not make TESTWBWA if the number of occasion <3");
    return;
  }
  const auto console = console_of(p);
  p.run_per_group("Test WBWA", [&](int j) {
    results::TestResult r = gofms::components_result("WBWA", j, gofms::test3g(view_of(p.data, j), console).wbwa);
    Lines lines = gofms::render_wbwa(r);
    p.add_test(std::move(r));
    return lines;
  });
}

void test3g(CommandContext& p) {
  if (p.data.K() < 3) {
    p.fail(" You can not make TEST3G if the number of occasion <3");
    return;
  }
  const auto console = console_of(p);
  p.run_per_group("Test 3G", [&](int j) {
    results::TestResult r =
        gofms::components_result("TEST3G", j, gofms::test3gbis(view_of(p.data, j), console).test3g);
    Lines lines = gofms::render_test3g(r);
    p.add_test(std::move(r));
    return lines;
  });
}

void testm(CommandContext& p) {
  if (p.data.K() < 4) {
    p.fail(" You can not make TEST M if number of occasion <4");
    return;
  }
  const auto console = console_of(p);
  p.run_per_group("Test M", [&](int j) {
    results::TestResult r = gofms::testm_result(j, gofms::testmbis(view_of(p.data, j), console));
    Lines lines = gofms::render_testm(r);
    p.add_test(std::move(r));
    return lines;
  });
}

void test3g_transience(CommandContext& p) {
  directional(p, 3, " You can not make TEST3G if the number of occasion <3", "Test3G transience",
              [](const gofms::GroupView& v, int j, const gofms::Console& c) {
                return gofms::transience_result(j, gofms::test3g_directional(v, c).transience);
              });
}

void test3g_next(CommandContext& p) {
  directional(p, 3, " You can not make TEST3G if the number of occasion <3", "Test3G next capture",
              [](const gofms::GroupView& v, int j, const gofms::Console& c) {
                return gofms::next_capture_result(j, gofms::test3g_directional(v, c).next);
              });
}

void testm_immediate(CommandContext& p) {
  directional(p, 4, " You can not make TEST M if number of occasion <4", "Test M immediate",
              [](const gofms::GroupView& v, int j, const gofms::Console& c) {
                return gofms::immediate_result(j, gofms::testm_directional(v, c).immediate);
              });
}

void testm_later(CommandContext& p) {
  directional(p, 5, " You can not make TEST M later if number of occasion <5", "Test M later",
              [](const gofms::GroupView& v, int j, const gofms::Console& c) {
                return gofms::later_result(j, gofms::testm_directional(v, c).later);
              });
}

}  // namespace handlers

}  // namespace tallix::app
