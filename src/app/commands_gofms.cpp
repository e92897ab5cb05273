// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the "GOODNESS-OF-FIT for Multistate" menu: Test WBWA, TEST3G and TESTM.
#include "app/group_view.hpp"
#include "app/program.hpp"
#include "data/history_set.hpp"
#include "gofms/result.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"

namespace tallix::app {

namespace {

gofms::Console console_of(Program& p) {
  return [&p](const std::string& line) { p.console(line); };
}

void test_wbwa(Program& p) {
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

void test3g(Program& p) {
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

void testm(Program& p) {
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

}  // namespace

void register_gofms_commands(HandlerMap& handlers) {
  handlers[41] = test_wbwa;
  handlers[42] = test3g;
  handlers[44] = testm;
}

}  // namespace tallix::app
