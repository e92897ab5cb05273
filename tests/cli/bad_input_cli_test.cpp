// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input through tallix-cli: tiny files that announce huge work, answers the dialogs
// refuse, and output names that are not plain files. Each must end quickly with its reason
// in a "TALLIX ERROR" line, exit status 1, and the data as they were.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

namespace fs = std::filesystem;

// Every run is quiet: the console diagnostics are not what these tests look at.
CliRun run_quiet(std::vector<std::string> args) {
  args.insert(args.begin(), "--quiet");
  return run_cli(std::move(args));
}

// Runs a script given as text (one command a line).
CliRun run_script(const std::string& script) { return run_cli({"--quiet", "--script", "-"}, script); }

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The memory budget of the commands, set for one test so that its figures do not depend
// on the machine.
class BudgetSetting {
 public:
  explicit BudgetSetting(const char* megabytes) { ::setenv("TALLIX_MEMORY_BUDGET_MB", megabytes, 1); }
  ~BudgetSetting() { ::unsetenv("TALLIX_MEMORY_BUDGET_MB"); }
  BudgetSetting(const BudgetSetting&) = delete;
  BudgetSetting& operator=(const BudgetSetting&) = delete;
};

class BadInput : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = m_dir / name;
    test::write_bytes(path, bytes);
    return path;
  }

  // geese with the count of its fifth history line set to `count`.
  fs::path geese_with_count(const std::string& count) {
    std::string text = test::read_bytes(test::example("geese.inp"));
    const std::string line = "000011 62 ;";
    text.replace(text.find(line), line.size(), "000011 " + count + " ;");
    return file("geese_" + count + ".inp", text);
  }

  test::TempDir m_dir;
};

// Files of a few bytes whose dimensions no analysis can use are refused by the reader, on
// their line, before anything is built; work beyond the memory budget is refused with its
// figure before it starts.
TEST_F(BadInput, HugeWorkFromTinyFilesIsRefusedBeforeItStarts) {
  const BudgetSetting budget("1024");
  std::string zeros;  // 39 occasions without capture
  for (int k = 0; k < 39; ++k) {
    zeros += " 0";
  }
  std::string long_history(20000, '0');
  for (size_t t = 0; t < long_history.size(); t += 3) {
    long_history[t] = '1';
  }
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"site 10^9 in a 30-byte file",
       {file("s.rh", "2 4\n$\n$\n1 1000000000 0 1\n0 1 1 1\n").string(), "m-array"},
       "TALLIX ERROR:  Error on the line :4, the value 1000000000 at occasion 2 is too large for a site number "
       "(sites run from 1 to 255)\n"},
      {"one history of 20,000 occasions",
       {file("long.inp", long_history + " 1 ;\n").string(), "m-array"},
       "TALLIX ERROR:  Error on the line :1, the history has 20000 occasions, more than the 10000 any analysis can "
       "use\n"},
      {"sites and occasions that fit the reader, not the budget",
       {file("wide.rh", "1 41\n$\n$\n255" + zeros + " 1\n").string(), "m-array"},
       "TALLIX ERROR:  This command would need 1.1 GB of memory for the m-array of 255 sites, 40 occasions and 1 "
       "group and its listing, more than the 1.0 GB it may use (the setting TALLIX_MEMORY_BUDGET_MB)\n"},
      {"a count of 2^53 + 1, kept exactly, but not in the sums of a test",
       {geese_with_count("9007199254740993").string(), "test3sr"},
       "TALLIX ERROR:  The counts of group 1 add up to more than 9007199254740992 animals: this command adds them up "
       "in double precision, which holds whole numbers exactly only up to there\n"},
      {"un-grouping a count of 10^9",
       {geese_with_count("1000000000").string(), "ungroup"},
       "TALLIX ERROR:  This command would need 13 GB of memory for un-grouping 1000021373 animals into one history "
       "each, more than the 1.0 GB it may use (the setting TALLIX_MEMORY_BUDGET_MB)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun r = run_quiet(c.args);
    EXPECT_EQ(r.status, k_exit_error_box);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("#### m-array"), std::string::npos);
  }
}

// Each command whose memory grows faster than the data is weighed by its own estimate
// before it starts (under a budget of nothing, the refusal names what would need the
// memory); the others run. Each command that adds counts in double precision is refused
// on counts beyond 2^53; the others run.
TEST_F(BadInput, EachCommandIsWeighedByItsOwnEstimate) {
  const std::string titis = test::example("titis.inp").string();  // 2 sites, 7 occasions, 1 group
  const std::string out = (m_dir.path() / "out").string();
  struct Case {
    std::vector<std::string> command;
    std::string what;  // empty: runs
  };
  const std::vector<Case> cases = {
      {{"m-array"}, "the m-array of 2 sites, 7 occasions and 1 group and its listing"},
      {{"write-marray", out}, "the m-array file of 2 sites, 7 occasions and 1 group"},
      {{"test2cl"}, "the m-array of 2 sites, 7 occasions and 1 group"},
      {{"write-korvo", out}, "the Korvo tables of 2 sites, 7 occasions and 1 group"},
      {{"test3g-next"}, "the Test3G tables of 2 sites, 7 occasions and 1 group"},
      {{"test-wbwa"}, "the Test3G tables of 2 sites, 7 occasions and 1 group"},
      {{"testm-later"}, "the Test M tables of 2 sites, 7 occasions and 1 group"},
      {{"lrt-jmv-as"}, "the JMV and AS fits of 2 sites, 7 occasions and 1 group"},
      {{"sum-multisite"}, "the multisite tests and fits of 2 sites, 7 occasions and 1 group"},
      {{"ungroup"}, "un-grouping 1013 animals into one history each"},
      {{"one-stratum"}, ""},
      {{"write-verdane", out + ".rh"}, ""},
  };
  {
    const BudgetSetting nothing("0");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command.front());
      std::vector<std::string> args{titis};
      args.insert(args.end(), c.command.begin(), c.command.end());
      const CliRun r = run_quiet(args);
      if (c.what.empty()) {
        EXPECT_EQ(r.status, k_exit_ok) << r.err;
      } else {
        EXPECT_EQ(r.status, k_exit_error_box);
        EXPECT_NE(r.err.find(" of memory for " + c.what + ", more than the 0 bytes it may use"), std::string::npos)
            << r.err;
      }
    }
  }
  const std::string beyond = geese_with_count("9007199254740993").string();
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"m-array"}, {"write-korvo", out}, {"testm"}, {"chat"}, {"clean"}}) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> args{beyond};
    args.insert(args.end(), command.begin(), command.end());
    const CliRun r = run_quiet(args);
    const bool sums = command.front() != "clean";
    EXPECT_EQ(r.err.find("add up to more than 9007199254740992 animals") != std::string::npos, sums) << r.err;
  }
}

// The refusals name the real reason: a file announcing no history is not silently left
// unopened, and data without a single capture are not called multi-site.
TEST_F(BadInput, RefusalsNameTheRealReason) {
  const CliRun none = run_quiet({file("none.rh", "0 7\n$\n$\n").string()});
  EXPECT_EQ(none.status, k_exit_error_box);
  EXPECT_NE(none.err.find("TALLIX ERROR:  Error on the line :1, the header announces 0 histories: there is nothing to "
                          "load\n"),
            std::string::npos)
      << none.err;

  const fs::path uncaught = file("uncaught.inp", "00000 3 ;\n00000 2 ;\n");
  for (const char* test : {"test3sr", "test2ct", "test3g", "test-wbwa"}) {
    SCOPED_TRACE(test);
    const CliRun r = run_quiet({uncaught.string(), test});
    EXPECT_EQ(r.status, k_exit_error_box);
    EXPECT_EQ(r.err, "TALLIX ERROR:  The data hold no capture: there is nothing to test\n");
  }
}

// An answer a dialog refuses, or a dialog left with no acceptable answer, abandons the
// command: its reason on standard error, exit status 1, and nothing changed (no new data
// summary, no line in the log-book).
TEST_F(BadInput, ARefusedAnswerEndsTheCommandWithItsReasonAndChangesNothing) {
  const std::string verdane = file("v.rh", "3 7\n$\n$\n1 1 0 1 0 12 7\n1 0 0 0 0 30 25\n0 1 1 0 0 -2 -1\n").string();
  const std::string dipper = test::example("dipper.inp").string();
  const std::string geese = test::example("geese.inp").string();
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{geese, "open-verdane", verdane, "abc"}, "Input number of occasion: the answer 'abc' is refused."},
      {{geese, "open-verdane", verdane, "0"}, "Input number of occasion: the answer '0' is refused."},
      {{geese, "open-verdane", verdane, "99"}, "Input number of occasion: the answer '99' is refused."},
      {{geese, "open-verdane", verdane, "2.5"}, "Input number of occasion: the answer '2.5' is refused."},
      {{geese, "open-mark", dipper, "abc"},
       "How many columns do we extract from the data: the answers 'abc', '' are refused."},
      {{geese, "open-mark", dipper, "99"},
       "How many columns do we extract from the data: the answers '99', '' are refused."},
      {{geese, "open-mark", dipper, "-1"},
       "How many columns do we extract from the data: the answers '-1', '' are refused."},
      // dipper has two count columns: at most one can be a covariate.
      {{geese, "open-mark", dipper, "2"},
       "How many columns do we extract from the data: the answers '2', '' are refused."},
      {{geese, "recode-strata", "1", "2", "abc"}, "give new numbers for old strata: the answer 'abc' is refused."},
      {{geese, "recode-strata", "1", "2", "3.5"}, "give new numbers for old strata: the answer '3.5' is refused."},
      {{geese, "recode-strata", "1", "2", "-1"}, "give new numbers for old strata: the answer '-1' is refused."},
      {{geese, "recode-strata", "1", "2", "2147483648"},
       "give new numbers for old strata: the answer '2147483648' is refused."},
      {{geese, "recode-strata", "1", "2", "1e9"}, "give new numbers for old strata: the answer '1e9' is refused."},
      // The second rank is the one the fit found, taken by default.
      {{geese, "lrt-jmv-as", "abc"}, "Validation of ranks: the answers 'abc', '"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.emplace_back("logbook");
    SCOPED_TRACE(args[1] + " " + args.back());
    const CliRun r = run_quiet(args);
    EXPECT_EQ(r.status, k_exit_error_box);
    EXPECT_EQ(r.err.rfind("TALLIX ERROR:  " + c.reason, 0), 0u) << r.err;
    EXPECT_EQ(count_of(r.out, "#### Summary"), 1u) << r.out;
    EXPECT_NE(r.out.find("Name of the file =>geese\n"), std::string::npos);
    EXPECT_NE(r.out.find("#### log-book since the last load\n"), std::string::npos);
    EXPECT_EQ(r.out.find("recode strata"), std::string::npos);
  }
  // The same answers, when valid, go through.
  const CliRun ok = run_quiet({geese, "recode-strata", "1", "2", "2", "logbook"});
  EXPECT_EQ(ok.status, k_exit_ok) << ok.err;
  EXPECT_NE(ok.out.find("Number of sites =2\n"), std::string::npos);
}

// A listing saved to a device is written into it: /dev/full reports the full disk and
// stays a device; /dev/null takes it.
TEST_F(BadInput, ListingsSavedToDevicesAreWrittenIntoThem) {
  const std::string dipper = test::example("dipper.inp").string();
  const CliRun full = run_script("open-mark " + dipper + "\noutput single\nm-array /dev/full\n");
  EXPECT_EQ(full.status, k_exit_error_box);
  EXPECT_NE(full.err.find("TALLIX ERROR:  cannot write /dev/full: No space left on device\n"), std::string::npos)
      << full.err;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  const CliRun null = run_script("open-mark " + dipper + "\noutput single\nm-array /dev/null\n");
  EXPECT_EQ(null.status, k_exit_ok) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace tallix::cli
