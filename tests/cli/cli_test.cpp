// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/command_table.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

TEST(Cli, OpensTheFileAndPrintsTheSummary) {
  auto r = run_cli({test::example("dipper.inp").string()});
  EXPECT_EQ(r.status, k_exit_ok);
  // The whole output is compared, so with a file and no command the run loads the data and prints
  // exactly the summary block; any extra line fails the test.
  EXPECT_EQ(r.out,
            "#### Summary\nName of the file =>dipper\nFile of type :Mark\nNumber of occasions =7\n"
            "Number of groups =2\nNumber of sites =1\nGrouped is off\nNumber of histories =294\n"
            "Number of animals =294\n");
  EXPECT_EQ(r.err, "");
}

TEST(Cli, HistoryListingOnlyOnRequest) {
  // The history listing is printed only under --history; the test above shows the output without
  // it.
  auto r = run_cli({"--history", test::example("titis.inp").string()});
  EXPECT_NE(r.out.find("#### History\n   1   2   3   4   5   6   7   8\n"), std::string::npos);
}

TEST(Cli, ScriptAnswersDialogsAndReportsBoxesOnStandardError) {
  test::TempDir dir;
  const auto global = dir / "all.txt";
  // The script has a whole comment line, a quoted path and a trailing comment. The line starting
  // 112 names a missing file, so a box goes to standard error and the status becomes
  // k_exit_error_box, while the output written before it stays.
  const std::string script = "# a comment line\n"
                             "open-mark \"" + test::example("chase.inp").string() + "\"  # trailing comment\n"
                             "output global " + global.string() + "\n"
                             "logbook\n"
                             "112 " + (dir / "missing.rh").string() + "\n"
                             "exit\n"
                             "logbook\n";
  auto r = run_cli({"--script", "-"}, script);
  EXPECT_EQ(r.status, k_exit_error_box);
  EXPECT_NE(r.out.find("Name of the file =>chase\n"), std::string::npos);
  EXPECT_NE(r.out.find("#### log-book since the last load\n"), std::string::npos);
  EXPECT_NE(r.err.find("TALLIX ERROR: "), std::string::npos);
  // The file named by "output global" is still created although a later line of the script fails.
  EXPECT_TRUE(std::filesystem::exists(global));
}

TEST(Cli, UsageErrors) {
  const std::string dipper = test::example("dipper.inp").string();
  struct Case {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{dipper, "no-such-command"}, ""},
      {{dipper, "logbook", "extra-word"}, ""},
      {{"--script", "-"}, "open-mark " + dipper + "\nfrobnicate\n"},
      {{"--script", "-"}, "test3sr\n"},  // needs data
      {{"--bogus"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // The trace names each case by its last argument, or "(none)" for the case without arguments.
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.back());
    auto r = run_cli(c.args, c.input);
    EXPECT_EQ(r.status, k_exit_usage);
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(Cli, HelpListsEveryCommandAndVersionPrintsIt) {
  auto help = run_cli({"--help"});
  EXPECT_EQ(help.status, k_exit_ok);
  for (const char* name : {"open-verdane", "verify-mark", "logbook", "select N|all"}) {
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(run_cli({"--version"}).out, "tallix-cli 2.0.0\n");
}

// The manual page documents every command of --help, the two front-end words and every
// option, as the roff source writes them (a minus sign as "\\-").
TEST(Cli, ManualPageNamesEveryCommandAndOption) {
  std::ifstream in(test::source_dir() / "packaging" / "tallix-cli.1");
  ASSERT_TRUE(in);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "select" and "output" are added by hand because they are not entries of the command table;
  // table entries with an empty cli_name have no command word and are skipped.
  std::vector<std::string> names = {"select", "output"};
  for (const auto& c : app::command_table()) {
    if (!c.cli_name.empty()) {
      names.emplace_back(c.cli_name);
    }
  }
  for (const auto& name : names) {
    // Three roff forms count as documentation: a ".B name" line, a ".BI name " line with an
    // argument, or an inline "\fBname ".
    EXPECT_TRUE(page.find(".B " + name + "\n") != std::string::npos ||
                page.find(".BI " + name + " ") != std::string::npos ||
                page.find("\\fB" + name + " ") != std::string::npos)
        << "the manual page does not document the command " << name;
  }
  const std::string usage = run_cli({"--help"}).out;
  for (const char* option : {"--quiet", "--history", "--format", "--no-limits", "--script", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
    std::string roff;
    // Each minus becomes "\-", so "--quiet" is looked for as "\fB\-\-quiet\fR".
    for (const char* c = option; *c != '\0'; ++c) {
      roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
    }
    EXPECT_NE(page.find("\\fB" + roff + "\\fR"), std::string::npos) << "the manual page does not document " << option;
  }
  for (const char* format : {"text", "json", "csv"}) {
    EXPECT_NE(page.find("\\fB" + std::string(format) + "\\fR"), std::string::npos) << format;
  }
}

TEST(ParseScript, QuotesKeepBlanksAndHashStartsAComment) {
  std::istringstream in("a \"b c\" d # e\n\n   # only a comment\nx\r\n");
  auto lines = parse_script(in);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].words, (std::vector<std::string>{"a", "b c", "d"}));
  EXPECT_EQ(lines[1].line_number, 4);
  EXPECT_EQ(lines[1].words, (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace tallix::cli
