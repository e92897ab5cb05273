// SPDX-License-Identifier: GPL-3.0-or-later
// The multistate commands by their tallix-cli names, with the console diagnostics on
// standard error unless --quiet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

// The same three multisite commands run once with console output and once with --quiet. The
// listings must be identical, and the component diagnostics must appear only on standard error.
TEST(GofmsCli, CommandNamesListingsAndConsole) {
  const std::string geese = test::example("geese.inp").string();
  const CliRun loud = run_cli({geese, "test-wbwa", "test3g", "testm"});
  EXPECT_EQ(loud.status, k_exit_ok);
  // Each listing starts with its "#### " heading followed by its first line for group 1.
  EXPECT_NE(loud.out.find("#### Test WBWA\nTEST WBWA, group =1\n"), std::string::npos);
  EXPECT_NE(loud.out.find("#### Test 3G\nTEST 3G, group =1\n"), std::string::npos);
  EXPECT_NE(loud.out.find("#### Test M\nTEST M, group =1\n"), std::string::npos);
  // The component dump goes to standard error and must never reach standard output.
  EXPECT_NE(loud.err.find("component testWBWA, occasion:2 sites:1\ncompoWBWA =\n\n"), std::string::npos);
  EXPECT_EQ(loud.out.find("compoWBWA"), std::string::npos);

  const CliRun quiet = run_cli({"--quiet", geese, "test-wbwa", "test3g", "testm"});
  // --quiet only removes the standard error output; standard output stays byte for byte the same.
  EXPECT_EQ(quiet.out, loud.out);
  EXPECT_EQ(quiet.err, "");
}

// A Test3G or WBWA table without degree of freedom (every animal in one row or one column)
// has nothing to test: its component is not computable, with the reason, in JSON and CSV;
// the classic listing keeps the line it has always printed for it.
TEST(GofmsCli, ComponentsWithoutDegreesOfFreedomAreNotComputable) {
  using nlohmann::json;
  const std::string titis = test::example("titis.inp").string();
  const CliRun run = run_cli({"--quiet", "--format", "json", titis, "test-wbwa", "test3g"});
  ASSERT_EQ(run.status, k_exit_ok) << run.err;
  std::map<std::string, int> no_df;  // test -> components without degree of freedom
  const json doc = json::parse(run.out);
  for (const auto& command : doc["commands"]) {
    std::string listing;
    for (const auto& line : command["listing"]) listing += line.get<std::string>() + "\n";
    for (const auto& t : command["tests"]) {
      for (const auto& c : t["components"]) {
        SCOPED_TRACE(t["test"].dump() + " occasion " + c["occasion"].dump() + " site " + c["site"].dump());
        // Only components whose df is 0 are checked; comparing the JSON value with 0 also skips a
        // null df.
        if (c["df"] != 0) {
          continue;
        }
        EXPECT_EQ(c["method"], "not-computable");
        EXPECT_TRUE(c["statistic"].is_null());
        EXPECT_TRUE(c["p"].is_null());
        EXPECT_FALSE(c["note"].get<std::string>().empty());
        // Every component with df 0 needs a note. Those whose note starts "not tested: no degree
        // of freedom" are also counted and looked for in the classic listing.
        if (c["note"].get<std::string>().rfind("not tested: no degree of freedom", 0) == 0) {
          ++no_df[t["test"].get<std::string>()];
          char line[64];
          // The listing line has three zero columns, then the occasion and site in "%7.3f", then
          // 1.000. For occasion 2, site 1 that gives "  0.000  0.000  0.000  2.000  1.000  1.000".
          std::snprintf(line, sizeof line, "  0.000  0.000  0.000%7.3f%7.3f  1.000\n", c["occasion"].get<double>(),
                        c["site"].get<double>());
          EXPECT_NE(listing.find(line), std::string::npos) << line;
        }
      }
    }
  }
  // On titis, WBWA has exactly four such components; the Test3G count is gathered but not
  // asserted.
  EXPECT_EQ(no_df["WBWA"], 4);

  const CliRun csv = run_cli({"--quiet", "--format", "csv", titis, "test-wbwa"});
  ASSERT_EQ(csv.status, k_exit_ok);
  int csv_rows = 0;
  std::istringstream lines(csv.out);
  // getline splits only at LF, so each line keeps its CR; the substring checks do not depend on
  // it.
  for (std::string line; std::getline(lines, line);) {
    if (line.find("not tested: no degree of freedom") != std::string::npos) {
      ++csv_rows;
      // In the header order statistic, df, p, method, this reads as an empty statistic, df 0, an
      // empty p and the method not-computable.
      EXPECT_NE(line.find(",,0,,not-computable,"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(csv_rows, 4);
}

// The four directional components on the example multisite files: they list, their sums
// are computed, and "Summary and c-hat" takes them out of the JMV c-hat as it says.
TEST(GofmsCli, DirectionalComponentsOnGeeseAndTitis) {
  using nlohmann::json;
  // Both multisite example files must give the four directional tests, and the c-hat without them
  // must agree with their sums.
  for (const char* name : {"geese.inp", "titis.inp"}) {
    SCOPED_TRACE(name);
    const std::string file = test::example(name).string();
    const CliRun text =
        run_cli({"--quiet", file, "test3g-transience", "test3g-next", "testm-immediate", "testm-later"});
    EXPECT_EQ(text.status, k_exit_ok);
    EXPECT_NE(text.out.find("#### Test3G transience\nTEST3G TRANSIENCE, group =1\n"), std::string::npos);
    EXPECT_NE(text.out.find("#### Test3G next capture\nTEST3G NEXT CAPTURE, group =1\n"), std::string::npos);
    EXPECT_NE(text.out.find("#### Test M immediate\nTEST M IMMEDIATE, group =1\n"), std::string::npos);
    EXPECT_NE(text.out.find("#### Test M later\nTEST M LATER, group =1\n"), std::string::npos);
    EXPECT_NE(text.out.find("P-level, one-sided test for transience ="), std::string::npos);
    EXPECT_NE(text.out.find("P-level, one-sided test for trap-happiness ="), std::string::npos);

    // test3g, testm and chat are added so that the full statistics and the summary c-hat are
    // available to compare with.
    const CliRun run = run_cli({"--quiet", "--format", "json", file, "test3g-transience", "test3g-next",
                                "testm-immediate", "testm-later", "test3g", "testm", "chat"});
    ASSERT_EQ(run.status, k_exit_ok);
    const json all = json::parse(run.out);
    std::map<std::string, std::map<std::string, json>> stats;  // test -> statistic name -> statistic
    for (const auto& command : all["commands"]) {
      for (const auto& t : command["tests"]) {
        int tested = 0;
        for (const auto& c : t["components"]) {
          // Counts the components that were actually tested; every test except the C-HAT summary
          // must have at least one.
          tested += c["method"] != "not-computable" ? 1 : 0;
        }
        if (t["test"] != "C-HAT") {
          EXPECT_GT(tested, 0) << t["test"];
        }
        for (const auto& st : t["statistics"]) {
          // Statistics are indexed by test and name; for a test listed for several groups, the
          // last group's entry is the one kept.
          stats[t["test"]][st["name"]] = st;
        }
      }
    }
    for (const char* test : {"TEST3G-TRANSIENCE", "TEST3G-NEXT", "TESTM-IMMEDIATE", "TESTM-LATER"}) {
      ASSERT_TRUE(stats.count(test)) << test;
      EXPECT_GT(stats[test]["chi2"]["df"].get<double>(), 0) << test;
    }
    // Reads one field as a double; a test or statistic that was never stored is inserted as null,
    // and get<double> then throws.
    auto value = [&](const char* test, const char* stat, const char* field) {
      return stats[test][stat][field].get<double>();
    };
    // The directional components are taken out of the JMV total: chi2 = Test3G + Test M −
    // transience − immediate, and df is reduced the same way.
    const double chi2 = value("TEST3G", "chi2", "value") + value("TESTM", "chi2", "value") -
                        value("TEST3G-TRANSIENCE", "chi2", "value") - value("TESTM-IMMEDIATE", "chi2", "value");
    const double df = value("TEST3G", "chi2", "df") + value("TESTM", "chi2", "df") -
                      value("TEST3G-TRANSIENCE", "chi2", "df") - value("TESTM-IMMEDIATE", "chi2", "df");
    // A negative difference counts as 0, so c-hat never comes out negative.
    EXPECT_NEAR(value("C-HAT", "c-hat-jmv-without-structural", "value"), std::max(chi2, 0.0) / df, 1e-9);
    // The summary copies the one-sided p-values exactly from the two directional tests, so they
    // are compared with EXPECT_EQ and not with a tolerance.
    EXPECT_EQ(value("C-HAT", "z-transience", "p"), value("TEST3G-TRANSIENCE", "z-transience", "p"));
    EXPECT_EQ(value("C-HAT", "z-trap-happiness", "p"), value("TESTM-IMMEDIATE", "z-trap-happiness", "p"));
  }
}

TEST(GofmsCli, RefusalIsAnErrorBox) {
  // dipper has one site, so WBWA is refused. The whole of standard error must be this one message,
  // with the two spaces after the colon as printed.
  const CliRun r = run_cli({"--quiet", test::example("dipper.inp").string(), "test-wbwa"});
  EXPECT_EQ(r.status, k_exit_error_box);
  EXPECT_EQ(r.err, "TALLIX ERROR:  You can not make TESTWBWA for one site\n");
}

}  // namespace
}  // namespace tallix::cli
