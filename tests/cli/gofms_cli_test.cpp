// SPDX-License-Identifier: GPL-3.0-or-later
// The multistate commands by their tallix-cli names, with the console diagnostics on
// standard error unless --quiet.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

struct Output {
  int status;
  std::string out;
  std::string err;
};

Output run_words(std::vector<std::string> args) {
  args.insert(args.begin(), "tallix-cli");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::istringstream in;
  std::ostringstream out, err;
  const int status = run(static_cast<int>(argv.size()), argv.data(), in, out, err);
  return {status, out.str(), err.str()};
}

TEST(GofmsCli, CommandNamesListingsAndConsole) {
  const std::string geese = test::example("geese.inp").string();
  const Output loud = run_words({geese, "test-wbwa", "test3g", "testm"});
  EXPECT_EQ(loud.status, k_exit_ok);
  EXPECT_NE(loud.out.find("#### Test WBWA\nTEST WBWA, group =1\n"), std::string::npos);
  EXPECT_NE(loud.out.find("#### Test 3G\nTEST 3G, group =1\n"), std::string::npos);
  EXPECT_NE(loud.out.find("#### Test M\nTEST M, group =1\n"), std::string::npos);
  EXPECT_NE(loud.err.find("component testWBWA, occasion:2 sites:1\ncompoWBWA =\n\n"), std::string::npos);
  EXPECT_EQ(loud.out.find("compoWBWA"), std::string::npos);

  const Output quiet = run_words({"--quiet", geese, "test-wbwa", "test3g", "testm"});
  EXPECT_EQ(quiet.out, loud.out);
  EXPECT_EQ(quiet.err, "");
}

TEST(GofmsCli, RefusalIsAnErrorBox) {
  const Output r = run_words({"--quiet", test::example("dipper.inp").string(), "test-wbwa"});
  EXPECT_EQ(r.status, k_exit_error_box);
  EXPECT_EQ(r.err, "TALLIX ERROR:  You can not make TESTWBWA for one site\n");
}

}  // namespace
}  // namespace tallix::cli
