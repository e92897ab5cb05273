// SPDX-License-Identifier: GPL-3.0-or-later
// The JMV-versus-AS test from tallix-cli: rank answers on the command line.
#include <gtest/gtest.h>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

TEST(CliJmvas, RanksComeFromTheCommandLineOrStayAsComputed) {
  std::string err;
  const std::string typed = run_cli_ok({test::example("geese.inp").string(), "lrt-jmv-as", "12", "9"}, &err);
  const auto at = typed.find(
      "#### LRT between JMV & AS\n"
      "========== Likelihood Ratio Test between the JMV and the AS models ==========\n");
  ASSERT_NE(at, std::string::npos) << typed;
  EXPECT_NE(typed.find("  0.000  3.000\n", at), std::string::npos) << typed;
  // The fits' diagnostics go to standard error.
  EXPECT_NE(err.find("Calcul des m-array effectue"), std::string::npos);
  EXPECT_NE(err.find("Fit converged after "), std::string::npos);

  const std::string computed = run_cli_ok({"--quiet", test::example("geese.inp").string(), "lrt-jmv-as"});
  EXPECT_NE(computed.find("#### LRT between JMV & AS\n"), std::string::npos) << computed;
}

TEST(CliJmvas, OverallMultisiteTest) {
  const std::string out = run_cli_ok({"--quiet", test::example("titis.inp").string(), "sum-multisite", "40", "30"});
  const auto at = out.find("#### OVERALL MULTISITE GOF\nGLOBAL MULTISITE TEST, group =1\n");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("------------- Goodness-of fit Test for the AS Model (sta, pval, df) ", at), std::string::npos);
}

TEST(CliJmvas, ScriptRunsTheRankDialogOfEveryGroupEvenWhenTheirDefaultsAgree) {
  // Two groups with the same histories and counts: both fits have the same ranks, so the
  // second group's rank dialog has the same title and defaults as the first one's. It is
  // a dialog of its own and takes its defaults.
  test::TempDir dir;
  const auto file = dir / "twins.inp";
  test::write_bytes(file,
                    "1120 3 3;\n1210 2 2;\n0112 4 4;\n2210 3 3;\n1021 2 2;\n1100 5 5;\n"
                    "0221 3 3;\n2012 2 2;\n1111 2 2;\n2222 2 2;\n");
  const CliRun r = run_cli({"--script", "-"}, "open-mark \"" + file.string() + "\" 0\nselect all\nlrt-jmv-as\n");
  EXPECT_EQ(r.status, k_exit_ok) << r.err;
  EXPECT_EQ(r.err.find("no answer is left"), std::string::npos) << r.err;
  // One test listed for each group.
  const std::string title = "========== Likelihood Ratio Test between the JMV and the AS models ==========\n";
  const auto first = r.out.find(title);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(title, first + 1), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tallix::cli
