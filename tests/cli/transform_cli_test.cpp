// SPDX-License-Identifier: GPL-3.0-or-later
// Transform and write commands run from a tallix-cli script, answers on the script line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

TEST(CliTransform, ScriptedTransformationsAndWriters) {
  test::TempDir dir;
  test::write_bytes(dir / "ms.rh", "4 6\n$\n$\n1 0 2 1 3 0\n0 2 0 0 0 2\n0 0 0 0 5 1\n2 2 0 1 -1 0\n");
  const std::string script = "open-verdane " + (dir / "ms.rh").string() +
                             " 4\n"
                             "clean\n"
                             "recode-strata 1 1\n"
                             "one-stratum\n"
                             "group\n"
                             "pool-groups 1 2\n"
                             "write-mark " +
                             (dir / "out.inp").string() + "\ncohort-files " + (dir / "coh").string() + "\nlogbook\n";
  std::istringstream in(script);
  std::ostringstream out, err;
  char arg0[] = "tallix-cli", arg1[] = "--script", arg2[] = "-";
  char* argv[] = {arg0, arg1, arg2};
  EXPECT_EQ(run(3, argv, in, out, err), k_exit_ok) << err.str();
  EXPECT_NE(err.str().find("TALLIX Warning: >1< histories were deleted from data"), std::string::npos);
  // Sites 1 and 2 merged, identical histories grouped (released and removed apart), the
  // two groups pooled: worked out by hand from the file above.
  EXPECT_EQ(test::read_bytes(dir / "out.inp"), "0100  2 ;\r\n1011  3 ;\r\n1101  -1 ;\r\n");
  EXPECT_EQ(test::read_bytes(dir / "coh1.rh"), "2 5\n$\n$\n0 0 1 1 3 \n0 1 0 1 -1 \n");
  EXPECT_NE(out.str().find("#### log-book since the last load\nclean data\nrecode strata\n"
                           "multistrata to one stratum\ngroup capture histories\npool groups\n"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace tallix::cli
