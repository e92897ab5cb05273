// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "app/command_table.hpp"
#include "app/scripted_ui.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

// The Verdane example of the file format: 5 occasions and 2 groups (the last two columns
// hold negative values, column 5 holds zeros).
const char* const k_verdane_example =
    "3 7\n$\n$\n1 1 0 1 0 12 7\n1 0 0 0 0 30 25\n0 1 1 0 0 -2 -1\n";

class ProgramTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced
  test::TempDir dir;

  std::string fixture(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    test::write_bytes(path, bytes);
    return path.string();
  }

  const CommandOutput& post(Command command, std::vector<std::string> answers = {}) {
    ui.set_answers(std::move(answers));
    posted = program.post(command);
    return posted;
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& [caption, text] : ui.messages) {
      if (caption == Caption::Error) out.push_back(text);
    }
    return out;
  }
};

TEST_F(ProgramTest, OpenMarkShowsTheSummaryAndTheHistoryListing) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  ASSERT_TRUE(program.loaded());
  ASSERT_EQ(ui.summaries.size(), 1u);
  EXPECT_EQ(ui.summaries[0].lines,
            (Lines{"Name of the file =>dipper", "File of type :Mark", "Number of occasions =7", "Number of groups =2",
                   "Number of sites =1", "Grouped is off", "Number of histories =294", "Number of animals =294"}));
  EXPECT_EQ(ui.summaries[0].group_entries, (std::vector<std::string>{"1", "2", "all"}));
  ASSERT_EQ(ui.listings.size(), 1u);
  EXPECT_EQ(ui.listings[0].title, "History");
  EXPECT_EQ(ui.listings[0].lines.size(), 295u);
  EXPECT_EQ(ui.listings[0].lines[0], "   1   2   3   4   5   6   7   8   9");
  EXPECT_TRUE(ui.data_commands_enabled);
  // The covariate question was asked once with its default.
  ASSERT_EQ(ui.input_requests.size(), 1u);
  EXPECT_EQ(ui.input_requests[0].title, "How many columns do we extract from the data");
  EXPECT_EQ(ui.input_requests[0].prompts[0], "Is there externals variables in the file ?:");
  EXPECT_EQ(ui.input_requests[0].defaults[0], "0");
  EXPECT_EQ(ui.file_requests[0].title, "file with capture histories ");
  EXPECT_EQ(ui.file_requests[0].filter, "*.inp");
}

TEST_F(ProgramTest, OpenVerdaneAsksToConfirmTheInferredOccasionsUntilValid) {
  const auto path = fixture("birds.rh", k_verdane_example);
  post(Command::OpenVerdane, {path, "x", "9", "5"});
  ASSERT_TRUE(program.loaded());
  ASSERT_EQ(ui.input_requests.size(), 3u);
  EXPECT_EQ(ui.input_requests[0].title, "Input number of occasion");
  EXPECT_EQ(ui.input_requests[0].prompts[0], "Enter the number of occasion if the estimation is not correct:");
  EXPECT_EQ(ui.input_requests[0].defaults[0], "5");
  EXPECT_EQ(program.data().K(), 5);
  EXPECT_EQ(program.data().g(), 2);
  EXPECT_EQ(program.data().name, "birds");
  EXPECT_EQ(program.data().effX(2, 1), -1);
  EXPECT_EQ(program.maindir(), dir.path().string());
  // The second summary line names the kind; a count above 1 shows "Grouped is on".
  EXPECT_EQ(ui.summaries.back().lines[1], "File of type :Verdane");
  EXPECT_EQ(ui.summaries.back().lines[5], "Grouped is on");
}

TEST_F(ProgramTest, AnOpenThatReadsNothingChangesNothing) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  const auto listings = ui.listings.size();
  post(Command::OpenVerdane, {ScriptedUi::k_cancel});                                      // file dialog cancelled
  post(Command::OpenVerdane, {fixture("b.rh", k_verdane_example), ScriptedUi::k_cancel});  // occasions dialog cancelled
  EXPECT_EQ(program.data().name, "dipper");
  EXPECT_EQ(ui.listings.size(), listings);
  EXPECT_TRUE(errors().empty());
  // A file announcing no history is refused with its reason: opening it would otherwise
  // do nothing without a word.
  post(Command::OpenVerdane, {fixture("none.rh", "0 7\n$\n$\n")});
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          " Error on the line :1, the header announces 0 histories: there is nothing to load"}));
  EXPECT_EQ(program.data().name, "dipper");
  EXPECT_EQ(ui.listings.size(), listings);
}

TEST_F(ProgramTest, AMalformedFileIsRefusedWithAnErrorAndTheDataKept) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  post(Command::OpenVerdane, {fixture("bad.rh", "2 3\n$\n$\n1 0 1\n0 x 1\n")});
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(program.data().name, "dipper");
  EXPECT_EQ(program.data().K(), 7);
}

TEST_F(ProgramTest, AppendStacksHistoriesAndAddsGroupsToTheRight) {
  post(Command::OpenVerdane, {fixture("a.rh", k_verdane_example), "5"});
  post(Command::Logbook);  // the log-book listing is the last display
  const auto shown = ui.listings.size();
  post(Command::AppendVerdane, {fixture("c.rh", "1 6\n$\n$\n0 0 1 1 1 4\n"), "5"});
  EXPECT_EQ(program.data().N(), 4);
  EXPECT_EQ(program.data().g(), 3);
  EXPECT_EQ(program.data().effX(3, 2), 4);
  EXPECT_EQ(program.data().effX(3, 0), 0);
  EXPECT_EQ(program.data().effX(0, 2), 0);
  EXPECT_EQ(program.data().name, "c");
  // Append leaves the display as it was: the log-book listing is shown again.
  ASSERT_EQ(ui.listings.size(), shown + 1);
  EXPECT_EQ(ui.listings.back().title, "log-book since the last load");
}

TEST_F(ProgramTest, AppendRefusals) {
  post(Command::OpenVerdane, {fixture("a.rh", k_verdane_example), "5"});
  post(Command::AppendVerdane, {ScriptedUi::k_cancel});
  post(Command::AppendVerdane, {fixture("d.rh", "1 5\n$\n$\n0 0 1 1 4\n"), "4"});
  EXPECT_EQ(errors(), (std::vector<std::string>{" FILE is empty", " DATA has incompatible histories size"}));
  EXPECT_EQ(program.data().N(), 3);
  EXPECT_EQ(program.data().g(), 2);
}

TEST_F(ProgramTest, VerifyShowsTheSuccessNoteOrTheProblem) {
  post(Command::VerifyVerdane, {fixture("ok.rh", k_verdane_example)});
  post(Command::VerifyVerdane, {fixture("bad.rh", "1 2 1\n$\n$\n1 3\n")});
  post(Command::VerifyMark, {test::example("geese.inp").string()});
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[0], std::make_pair(Caption::Message, std::string(" FILE seems OK ")));
  EXPECT_EQ(ui.messages[1],
            std::make_pair(Caption::Error,
                           std::string(" Error at the beginning of the file, bad size. Line 1: more than two values")));
  EXPECT_EQ(ui.messages[2], std::make_pair(Caption::Message, std::string(" FILE seems OK ")));
  EXPECT_FALSE(program.loaded());
  EXPECT_EQ(program.maindir(), "");
}

TEST_F(ProgramTest, LogbookRightAfterOpenIsAnEmptyListing) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  post(Command::Logbook);
  ASSERT_EQ(ui.listings.back().title, "log-book since the last load");
  EXPECT_TRUE(ui.listings.back().lines.empty());
}

// Each post hands back what its command did as one value: the listing it showed with its
// result, its message boxes, and whether it opened or changed the data.
TEST_F(ProgramTest, PostHandsBackWhatTheCommandDid) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  EXPECT_EQ(posted.display, Display::Summary);
  EXPECT_TRUE(posted.opened);
  EXPECT_TRUE(posted.data_changed);
  EXPECT_TRUE(posted.title.empty());
  EXPECT_FALSE(posted.result);

  post(Command::Test3SR);
  EXPECT_EQ(posted.display, Display::Result);
  EXPECT_EQ(posted.title, ui.listings.back().title);
  EXPECT_EQ(posted.listing, ui.listings.back().lines);
  ASSERT_TRUE(posted.result);
  EXPECT_EQ(posted.result->command, "test3sr");
  EXPECT_EQ(posted.result->title, posted.title);
  EXPECT_EQ(posted.result->listing, posted.listing);
  EXPECT_EQ(posted.result->tests.size(), ui.results.back().tests.size());
  EXPECT_FALSE(posted.opened || posted.data_changed);
  EXPECT_TRUE(posted.messages.empty());

  post(Command::Clean);  // a log-book line: Undo has something to take back
  EXPECT_TRUE(posted.data_changed);
  EXPECT_FALSE(posted.opened);
  post(Command::Undo);
  EXPECT_TRUE(posted.data_changed);
  post(Command::Undo);
  EXPECT_FALSE(posted.data_changed);
  EXPECT_EQ(posted.messages, (std::vector<ShownMessage>{{Caption::Error, " There is nothing to undo."}}));
  EXPECT_EQ(posted.display, Display::Nothing);

  EXPECT_FALSE(posted.ended);
  post(Command::Exit);
  EXPECT_TRUE(posted.ended);
}

TEST_F(ProgramTest, ClosedResultsWindowRepeatsThePreviousDisplay) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  post(Command::Logbook);
  const auto shown = ui.listings.size();
  post(Command::ResultsClosed);
  EXPECT_EQ(ui.console_lines, (Lines{"plus d'ecran"}));
  EXPECT_EQ(ui.listings.size(), shown + 1);
  EXPECT_EQ(ui.listings.back().title, "log-book since the last load");
}

TEST_F(ProgramTest, GroupSelectionIsReadForEachPostedCommand) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  struct Case {
    int entry;
    std::vector<int> groups;
  } cases[] = {{1, {1}}, {2, {2}}, {3, {1, 2}}, {4, {1}}, {0, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ui.select_group(c.entry);
    post(Command::ResultsClosed);
    EXPECT_EQ(program.selected_groups(), c.groups);
  }
}

TEST_F(ProgramTest, SingleStepFileWritesEachCommandListingButNotTheHistory) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  ui.select_output_device(OutputDevice::SingleStepFile);
  post(Command::ChangeOutputDevice);
  post(Command::OpenMark, {test::example("dipper.inp").string()});  // the History listing asks for no file
  const auto out = dir / "log.txt";
  post(Command::Logbook, {out.string()});
  const auto dialogs = ui.file_requests.size();
  EXPECT_EQ(ui.file_requests.back().title, "wanna stow the results? where? ");
  EXPECT_EQ(ui.file_requests.back().filter, "*.*");
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(test::read_bytes(out), "");
  EXPECT_EQ(dialogs, 3u);  // open, open, log-book
}

TEST_F(ProgramTest, GlobalFileCollectsListingsUntilTheDeviceChanges) {
  post(Command::OpenVerdane, {fixture("a.rh", k_verdane_example), "5"});
  program.restore(program.data(), {"clean data", "group capture histories"}, program.maindir(), true);
  const auto global = dir / "all.txt";
  ui.select_output_device(OutputDevice::GlobalFile);
  post(Command::ChangeOutputDevice, {global.string()});
  post(Command::Logbook);
  post(Command::Logbook);
  ui.select_output_device(OutputDevice::Screen);
  post(Command::ChangeOutputDevice);
  post(Command::Logbook);
  EXPECT_FALSE(program.global_file().is_open());
  EXPECT_EQ(test::read_bytes(global),
            "clean data\ngroup capture histories\nclean data\ngroup capture histories\n");
}

// Choosing the global file writes nothing: an older file of that name keeps its content
// until the first listing replaces it; later listings are added after it; a failed write
// reports the reason and leaves the file as the last complete listing left it.
TEST_F(ProgramTest, GlobalFileIsNeverEmptiedBeforeItsFirstListingNorLeftPartial) {
  post(Command::OpenVerdane, {fixture("a.rh", k_verdane_example), "5"});
  program.restore(program.data(), {"clean data"}, program.maindir(), true);
  const std::string global = fixture("all.txt", "listings of an earlier run\n");
  ui.select_output_device(OutputDevice::GlobalFile);
  post(Command::ChangeOutputDevice, {global});
  EXPECT_EQ(test::read_bytes(global), "listings of an earlier run\n");
  post(Command::Logbook);
  post(Command::Logbook);
  EXPECT_EQ(test::read_bytes(global), "clean data\nclean data\n");
  EXPECT_TRUE(errors().empty());

  post(Command::ChangeOutputDevice, {"/dev/full"});
  post(Command::Logbook);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          " Cannot write the global results file: cannot write /dev/full: No space left on device"}));
  post(Command::ChangeOutputDevice, {(dir / "missing" / "all.txt").string()});
  EXPECT_FALSE(program.global_file().is_open());
  ASSERT_EQ(errors().size(), 2u);
  EXPECT_EQ(errors()[1].rfind(" Cannot create " + (dir / "missing" / "all.txt").string() + ": ", 0), 0u);

  // A listing that fails half-way (here at the limit of the file size, in life on a full
  // disk) is cut off again: the file ends with the last complete listing.
  post(Command::ChangeOutputDevice, {global});
  post(Command::Logbook);
  ASSERT_EQ(test::read_bytes(global), "clean data\n");
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 15;  // the second listing would end at byte 22
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  post(Command::Logbook);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_EQ(errors().size(), 3u);
  EXPECT_EQ(errors()[2], " Cannot write the global results file: cannot write " + global + ": File too large");
  EXPECT_EQ(test::read_bytes(global), "clean data\n");
  post(Command::Logbook);
  EXPECT_EQ(test::read_bytes(global), "clean data\nclean data\n");
}

// A command estimated to run for long: the desktop program asks with the estimate (and
// No runs nothing), tallix-cli refuses it with the estimate, --no-limits runs it.
TEST_F(ProgramTest, LongWorkIsAskedAboutRefusedOrRun) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  program.set_long_work_seconds(1e-9);  // every m-array counts as long here
  const std::string estimate =
      "This command would run for about 1 second for the m-array of 1 site, 7 occasions "
      "and 2 groups and its listing";
  const size_t shown = ui.listings.size();
  ui.confirm_answer = false;
  post(Command::MArray);
  ASSERT_FALSE(ui.questions.empty());
  EXPECT_EQ(ui.questions.back(), estimate + ". Run it?");
  EXPECT_EQ(ui.listings.size(), shown);
  EXPECT_TRUE(errors().empty());
  ui.confirm_answer = true;
  post(Command::MArray);
  EXPECT_EQ(ui.listings.size(), shown + 1);

  program.set_long_work(LongWork::Refuse);
  const size_t questions = ui.questions.size();
  post(Command::MArray);
  EXPECT_EQ(errors(),
            (std::vector<std::string>{" " + estimate + ": it was not started (tallix-cli --no-limits runs it)"}));
  EXPECT_EQ(ui.listings.size(), shown + 1);
  program.set_long_work(LongWork::Run);
  post(Command::MArray);
  EXPECT_EQ(ui.listings.size(), shown + 2);
  EXPECT_EQ(ui.questions.size(), questions);
}

TEST_F(ProgramTest, BothHelpButtonsRunTheHelpCommandLine) {
  program.set_help_command("true");
  post(Command::Help);
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  post(Command::SummaryHelp);  // the summary panel's button
  EXPECT_EQ(ui.help_runs, (std::vector<std::string>{"true", "true"}));
}

TEST_F(ProgramTest, DataCommandsDoNothingBeforeTheFirstOpen) {
  post(Command::AppendVerdane, {fixture("a.rh", k_verdane_example), "5"});
  post(Command::ExtractGroups, {"1", "1"});
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.file_requests.empty());
  EXPECT_FALSE(program.loaded());
}

TEST(CommandTable, NamesAndCodesAreUnique) {
  std::set<int> codes;
  std::map<std::string_view, const CommandInfo*> names;
  for (const auto& c : command_table()) {
    EXPECT_TRUE(codes.insert(c.code).second) << c.code;
    // Each row is found again by its command and its code (the rows follow the
    // enumeration's order), and a script's name finds a row with the same command.
    EXPECT_EQ(&find_command(c.command), &c) << c.code;
    EXPECT_EQ(command_of_code(c.code), c.command) << c.code;
    if (c.cli_name.empty()) {
      continue;  // a window's own command
    }
    EXPECT_EQ(find_command(c.cli_name)->handler, c.handler) << c.cli_name;
    // A name on two rows is one command in two menus: the same entry in another menu.
    const auto [first, fresh] = names.emplace(c.cli_name, &c);
    if (!fresh) {
      EXPECT_EQ(first->second->label, c.label) << c.cli_name;
      EXPECT_EQ(first->second->answers, c.answers) << c.cli_name;
      EXPECT_NE(first->second->menu, c.menu) << c.cli_name;
    }
  }
  EXPECT_EQ(command_of_code(0), std::nullopt);
  EXPECT_EQ(find_command(std::string_view()), nullptr);
}

// Every row has a handler but Exit, which is the loop's own; the commands posted by
// windows are in no menu and have no name in scripts; only the commands of the TRANSFORM
// DATA menu that rewrite the data set, and Append, are taken back by Undo.
TEST(CommandTable, EveryRowHasAHandlerAndOnlyTransformationsChangeTheData) {
  for (const auto& c : command_table()) {
    EXPECT_EQ(c.handler == nullptr, c.command == Command::Exit) << c.code;
    EXPECT_EQ(c.cli_name.empty(), c.label.empty()) << c.code;
    EXPECT_TRUE(!c.cli_name.empty() || c.menu.empty()) << c.code;
    const bool transformation = c.menu == menu_titles()[2] && c.command != Command::CohortFiles;
    EXPECT_EQ(c.changes_data, transformation || c.command == Command::AppendVerdane) << c.code;
  }
}

// Two groups and one decimal covariate, a comment, CR LF line ends.
const char* const k_mark_with_covariate =
    "/* two groups, body mass */\r\n"
    "0110 2 0 0.5 ;\r\n"
    "1001 0 -3 1.25 ;\r\n";

TEST_F(ProgramTest, OpenMarkDropsTheCovariatesTheUserNames) {
  // 3 is more than g0 - 1 = 2: the question comes back with the last answer.
  post(Command::OpenMark, {fixture("mass.inp", k_mark_with_covariate), "3", "", "1", ""});
  ASSERT_TRUE(program.loaded());
  ASSERT_EQ(ui.input_requests.size(), 2u);
  EXPECT_EQ(ui.input_requests[1].defaults[0], "3");
  const CountMatrix effX = test::counts({{2, 0}, {0, -3}});
  EXPECT_EQ(program.data().effX, effX);
  EXPECT_EQ(program.data().K(), 4);
  EXPECT_EQ(program.data().name, "mass");
  EXPECT_EQ(program.data().kind_file, "Mark");
}

TEST_F(ProgramTest, RefusedFilesShowTheReadersMessageAndKeepTheData) {
  post(Command::OpenMark, {test::example("dipper.inp").string(), "0"});
  ASSERT_EQ(program.data().name, "dipper");
  ui.messages.clear();

  // Keeping the covariate as a group: 0.5 animals is not a count.
  post(Command::OpenMark, {fixture("mass.inp", k_mark_with_covariate), "0"});
  post(Command::OpenMark, {fixture("bad.inp", "0110 1 ;\n01x0 1 ;\n")});
  // Confirming 6 occasions turns the negative count column into an occasion.
  post(Command::OpenVerdane, {fixture("neg.rh", "3 7\n$\n$\n1 1 0 1 0 12 7\n1 0 0 0 0 30 25\n0 1 1 0 0 -2 -1\n"), "6"});
  post(Command::OpenVerdane, {fixture("huge.rh", "1000000000000 5\n$\n$\n1 0 1 0 1\n")});

  const std::vector<std::pair<Caption, std::string>> expected = {
      {Caption::Error, " Error on the line :2, the count 0.5 of group 3 is not a whole number"},
      {Caption::Error, " Error on the line :2, 'x' in the history is not a digit, a capital letter or '.'"},
      {Caption::Error, " Error on the line :6, the history holds the negative value -2 at occasion 6"},
      {Caption::Error,
       " Error on the line :1, the header announces 1000000000000 histories of 5 values, more than the file holds"},
  };
  EXPECT_EQ(ui.messages, expected);
  EXPECT_EQ(program.data().name, "dipper");
  EXPECT_EQ(program.data().K(), 7);
  EXPECT_EQ(program.data().g(), 2);
}

TEST(HistoryListing, ValuesAreWrittenAsTheFourDigitFormatWritesThemKeptApart) {
  // Values of up to four characters are written without the format: at its edges, and
  // beyond them where "%4d" writes them in full (counts up to 64 bits, exactly).
  const std::vector<Count> values{0,    1,     9,     10,    999,  1000, 9999, 10000, -1,
                                  -9,   -10,   -99,   -100,  -999, -1000, 1000000000, 9007199254740993,
                                  std::numeric_limits<Count>::max(), std::numeric_limits<Count>::min() + 1};
  for (const Count v : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%4lld", static_cast<long long>(v));
    EXPECT_EQ(history_values_line(std::vector<Count>{v}), expected) << v;
  }
  // On a line, a value that fills its field is kept apart from the one before it: geese's
  // last occasion 0 and count 1040 read "   0 1040", not "   01040".
  EXPECT_EQ(history_values_line(std::vector<Count>{0, 2, 0, 1040}), "   0   2   0 1040");
  EXPECT_EQ(history_values_line(std::vector<Count>{1, 0, 12, -100}), "   1   0  12 -100");
  EXPECT_EQ(history_values_line(std::vector<Count>{1, 9007199254740993}), "   1 9007199254740993");
}

TEST_F(ProgramTest, AnOpenStoppedFromOutsideKeepsTheDataTheLogBookAndTheResults) {
  post(Command::OpenMark, {test::example("dipper.inp").string(), "0"});
  post(Command::Clean);    // clean data: a log-book line, data not yet written
  post(Command::Test3SR);  // TEST3.SR: a result
  ASSERT_FALSE(ui.results.empty());
  const data::HistorySet before = program.data();
  const Lines logbook = program.logbook();
  const auto listings = ui.listings.size();
  const auto results = ui.results.size();
  const auto summaries = ui.summaries.size();
  ASSERT_FALSE(logbook.empty());

  // Cancel pressed while the file is read: the reader gives up, whichever format.
  std::atomic<bool> stop{true};
  {
    const StopScope scope(&stop);
    post(Command::OpenMark, {test::example("geese.inp").string(), "0"});
    EXPECT_TRUE(posted.stopped);
    post(Command::OpenVerdane, {fixture("birds.rh", k_verdane_example), "5"});
    EXPECT_TRUE(posted.stopped);
  }
  EXPECT_TRUE(same_data(program.data(), before));
  EXPECT_EQ(program.data().name, "dipper");
  EXPECT_EQ(program.logbook(), logbook);
  EXPECT_TRUE(program.undo_log().unwritten());
  EXPECT_TRUE(program.undo_log().can_undo());
  EXPECT_EQ(posted.display, Display::Nothing);  // nothing shown, no result handed over
  EXPECT_TRUE(posted.listing.empty());
  EXPECT_FALSE(posted.result);
  EXPECT_FALSE(posted.opened);
  EXPECT_FALSE(posted.data_changed);
  EXPECT_EQ(ui.listings.size(), listings);
  EXPECT_EQ(ui.results.size(), results);
  EXPECT_EQ(ui.summaries.size(), summaries);
  EXPECT_TRUE(errors().empty());

  // Without the flag the same Open reads the file.
  post(Command::OpenMark, {test::example("geese.inp").string(), "0"});
  EXPECT_FALSE(posted.stopped);
  EXPECT_EQ(program.data().name, "geese");
  EXPECT_TRUE(program.logbook().empty());
}

TEST_F(ProgramTest, VerifyMarkReportsWhatOpenWouldRefuse) {
  post(Command::VerifyMark, {fixture("notes.inp", "0110 1 ;\n/* note */\n0011 2 ;\n")});
  post(Command::VerifyMark, {fixture("text.inp", "0110 1 ;\nnote\n0011 2 ;\n")});
  post(Command::VerifyMark, {fixture("bad.inp", "0110 1 ;\n\n01101 1 ;\n0011 2 ;\n")});
  // A count of 1.5: Verify and Open refuse it alike.
  post(Command::VerifyMark, {fixture("half.inp", "0110 1 ;\n0011 1.5 ;\n")});
  post(Command::OpenMark, {fixture("half.inp", "0110 1 ;\n0011 1.5 ;\n")});
  const std::vector<std::pair<Caption, std::string>> expected = {
      {Caption::Message, " FILE seems OK "},
      {Caption::Error, " Error on the line :2, 'note' is not a capture history"},
      {Caption::Error, " Error on the line :3, the history has more digits than the first history line (4)"},
      {Caption::Error, " Error on the line :2, the count 1.5 of group 1 is not a whole number"},
      {Caption::Error, " Error on the line :2, the count 1.5 of group 1 is not a whole number"},
  };
  EXPECT_EQ(ui.messages, expected);
  EXPECT_FALSE(program.loaded());
}

}  // namespace
}  // namespace tallix::app
