// SPDX-License-Identifier: GPL-3.0-or-later
// The multistate commands by their tallix-cli names, with the console diagnostics on
// standard error unless --quiet.
#include <gtest/gtest.h>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

TEST(GofmsCli, CommandNamesListingsAndConsole) {
  const std::string geese = test::example("geese.inp").string();
  const CliRun loud = run_cli({geese, "test-wbwa", "test3g", "testm"});
  EXPECT_EQ(loud.status, k_exit_ok);
  EXPECT_NE(loud.out.find("#### Test WBWA\nTEST WBWA, group =1\n"), std::string::npos);
  EXPECT_NE(loud.out.find("#### Test 3G\nTEST 3G, group =1\n"), std::string::npos);
  EXPECT_NE(loud.out.find("#### Test M\nTEST M, group =1\n"), std::string::npos);
  EXPECT_NE(loud.err.find("component testWBWA, occasion:2 sites:1\ncompoWBWA =\n\n"), std::string::npos);
  EXPECT_EQ(loud.out.find("compoWBWA"), std::string::npos);

  const CliRun quiet = run_cli({"--quiet", geese, "test-wbwa", "test3g", "testm"});
  EXPECT_EQ(quiet.out, loud.out);
  EXPECT_EQ(quiet.err, "");
}

TEST(GofmsCli, RefusalIsAnErrorBox) {
  const CliRun r = run_cli({"--quiet", test::example("dipper.inp").string(), "test-wbwa"});
  EXPECT_EQ(r.status, k_exit_error_box);
  EXPECT_EQ(r.err, "TALLIX ERROR:  You can not make TESTWBWA for one site\n");
}

}  // namespace
}  // namespace tallix::cli
