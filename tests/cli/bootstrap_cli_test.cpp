// SPDX-License-Identifier: GPL-3.0-or-later
// "Bootstrap GOF and c-hat" from tallix-cli: one command name for both menu entries, its
// answers on the command line.
#include <gtest/gtest.h>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

TEST(CliBootstrap, RunsWithTheAnswersGivenAndIsListedOnce) {
  const std::string out = run_cli_ok({"--quiet", test::example("dipper.inp").string(), "bootstrap-chat", "20", "3"});
  const auto at = out.find("#### Bootstrap GOF and c-hat\nBOOTSTRAP GOF, group =1\n");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("\nReplicates =20\nSeed =3\n", at), std::string::npos) << out;
  EXPECT_NE(out.find("BOOTSTRAP GOF, group =2\n", at), std::string::npos) << out;

  const std::string help = run_cli_ok({"--help"});
  const auto first = help.find("  bootstrap-chat (39)");
  ASSERT_NE(first, std::string::npos) << help;
  EXPECT_EQ(help.find("  bootstrap-chat (", first + 1), std::string::npos) << help;
}

}  // namespace
}  // namespace tallix::cli
