// SPDX-License-Identifier: GPL-3.0-or-later
// The write and transform commands through the command loop, with scripted dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_table.hpp"
#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

namespace fs = std::filesystem;

// Four occasions, two groups, sites 1 and 2, a removed animal and a never-caught row.
const char* const k_multisite =
    "4 6\n$\n$\n"
    "1 0 2 1 3 0\n"
    "0 2 0 0 0 2\n"
    "0 0 0 0 5 1\n"
    "2 2 0 1 -1 0\n";

// Three occasions, three groups, one history twice.
const char* const k_three_groups =
    "4 6\n$\n$\n"
    "1 0 1 2 0 1\n"
    "1 0 1 1 1 0\n"
    "0 1 1 0 3 -1\n"
    "1 0 1 0 0 0\n";

// Each test gets a fresh fixture: a scripted UI, a Program built on it and an empty temporary
// directory. The UI must be declared before the program, because members are built in declaration
// order and the program is constructed with a reference to the UI.
class CommandsTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced
  test::TempDir dir;

  // The answers are queued before posting because the scripted UI hands them out in order to
  // whatever dialogs the command opens. The returned reference is the member `posted`, so the next
  // call overwrites it.
  const CommandOutput& post(Command command, std::vector<std::string> answers = {}) {
    ui.set_answers(std::move(answers));
    posted = program.post(command);
    return posted;
  }

  // The answers are the file path and then the given K. The ASSERT only leaves this helper, not
  // the calling test, so a failed open shows up as a failure and the test goes on.
  void open_verdane(const std::string& name, const std::string& bytes, const std::string& K) {
    test::write_bytes(dir / name, bytes);
    post(Command::OpenVerdane, {(dir / name).string(), K});
    ASSERT_TRUE(program.loaded());
  }

  // Keeps only the texts posted under one caption, in the order they were shown, so a test can
  // check, for example, that no error appeared at all.
  std::vector<std::string> messages(Caption caption) const {
    std::vector<std::string> out;
    for (const auto& [c, text] : ui.messages) {
      if (c == caption) out.push_back(text);
    }
    return out;
  }

  // Counting summaries shows whether a refused command still displayed one on the unchanged data.
  size_t summaries() const { return ui.summaries.size(); }
};

TEST_F(CommandsTest, CleaningAndRecodingCommandsRewriteTheHistories) {
  open_verdane("ms.rh", k_multisite, "4");
  EXPECT_EQ(program.data().nsite, 2);

  // The last history of k_multisite carries a count of -1, which is what makes the command refuse
  // here.
  post(Command::ReverseTime);  // a removed animal: refused, nothing changes
  EXPECT_EQ(messages(Caption::Error),
            (std::vector<std::string>{" Non positive size of classes, reverse time forbidden "}));
  EXPECT_EQ(posted.display, Display::Nothing);
  EXPECT_EQ(program.data().X(0, 2), 2);

  // Of the four histories of k_multisite only the all-zero one goes, which leaves three.
  post(Command::Clean);
  EXPECT_EQ(ui.messages.back(), std::make_pair(Caption::Warning, std::string(">1< histories were deleted from data")));
  EXPECT_EQ(program.data().N(), 3);

  // Cancel at the second stratum: the data and the log-book stay as they were.
  const HistoryMatrix cleaned = program.data().X;
  // The count of dialogs is taken before the command, so the following indices address only the
  // requests this command made.
  size_t asked = ui.input_requests.size();
  // Both strata are asked before anything changes: a cancel after the first answer still leaves
  // the histories and the log-book untouched.
  post(Command::RecodeStrata, {"2", ScriptedUi::k_cancel});
  ASSERT_EQ(ui.input_requests.size(), asked + 2);
  EXPECT_EQ(program.data().X, cleaned);
  EXPECT_EQ(program.logbook(), Lines{"clean data"});
  EXPECT_EQ(posted.display, Display::Nothing);

  // Stratum 1: an answer that is not a number is asked again with the reason, then 2;
  // stratum 2 given 0 becomes "not seen".
  asked = ui.input_requests.size();
  // Three dialogs serve two strata, because the refused "x" costs one extra request.
  post(Command::RecodeStrata, {"x", "2", "0"});
  ASSERT_EQ(ui.input_requests.size(), asked + 3);
  EXPECT_EQ(ui.input_requests[asked].title, "give new numbers for old strata");
  EXPECT_EQ(ui.input_requests[asked].prompts, (std::vector<std::string>{"new number in place of? "}));
  EXPECT_EQ(ui.input_requests[asked].defaults, (std::vector<std::string>{"1"}));
  EXPECT_EQ(ui.input_requests[asked].note, "Stratum 1 of 2: its new number; 0 removes it from the histories.");
  // The first request carries no refusal; only the repeated one explains why the answer was not
  // taken.
  EXPECT_EQ(ui.input_requests[asked].refusal, "");
  EXPECT_EQ(ui.input_requests[asked + 1].refusal, "\u201cx\u201d is not a whole number.");
  // The default for each stratum is its old number.
  EXPECT_EQ(ui.input_requests[asked + 2].defaults, (std::vector<std::string>{"2"}));
  EXPECT_EQ(ui.input_requests[asked + 2].note, "Stratum 2 of 2: its new number; 0 removes it from the histories.");
  // Traced row by row with 1 to 2 and 2 to 0: [1 0 2 1] becomes [2 0 0 2], [0 2 0 0] becomes all
  // zeros, and [2 2 0 1] becomes [0 0 0 2].
  const HistoryMatrix recoded = test::hist({{2, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 2}});
  EXPECT_EQ(program.data().X, recoded);
  // The site count stays 2 even though only site 2 is still used in the histories.
  EXPECT_EQ(program.data().nsite, 2);

  post(Command::OneStratum);
  EXPECT_EQ(program.data().nsite, 1);
  // After merging, no entry is above 1, so every capture is recorded as 1 whatever its site was.
  EXPECT_EQ(program.data().X.maxCoeff(), 1);

  // [1 0 0 1] keeps its second capture; the two histories seen once or never go.
  post(Command::SuppressFirstCapture);
  // The surviving row came from [2 0 0 2], made [1 0 0 1] by the merge, and keeps its counts 3 and
  // 0.
  const HistoryMatrix once = test::hist({{0, 0, 0, 1}});
  EXPECT_EQ(program.data().X, once);
  EXPECT_EQ(program.data().effX, test::counts({{3, 0}}));

  EXPECT_EQ(program.logbook(),
            (Lines{"clean data", "recode strata", "multistrata to one stratum", "suppress first capture"}));
  EXPECT_EQ(ui.summaries.back().lines[4], "Number of sites =1");
  // A transform that changed the data ends on a summary, while a refused command displays nothing.
  EXPECT_EQ(posted.display, Display::Summary);
}

TEST_F(CommandsTest, GroupingAndGroupRangeCommands) {
  open_verdane("g3.rh", k_three_groups, "3");
  post(Command::Ungroup);
  EXPECT_EQ(program.data().N(), 6);  // the two equal rows give 3 animals, the next 3, the empty one none
  EXPECT_EQ(ui.summaries.back().lines[5], "Grouped is off");
  // Pooling is refused while the data are ungrouped.
  post(Command::PoolGroups);
  EXPECT_EQ(messages(Caption::Error).back(), " You must group before pooling.");

  post(Command::Group);
  EXPECT_EQ(program.data().N(), 3);  // [0 1 1] released and removed, [1 0 1]
  // The two [1 0 1] rows, with counts 2 0 1 and 1 1 0, add column by column to 3 1 1. [0 1 1] with
  // 0 3 -1 is split so that the removed count stands on its own row.
  EXPECT_EQ(program.data().effX, test::counts({{0, 3, 0}, {0, 0, -1}, {3, 1, 1}}));
  EXPECT_EQ(program.data().group, 1);

  const size_t asked = ui.input_requests.size();
  // The group numbers are checked against the existing groups: 0 is refused and asked again, then
  // groups 2 to 3 are kept.
  post(Command::ExtractGroups, {"0", "2", "3"});  // group 0 does not exist: asked again
  ASSERT_EQ(ui.input_requests.size(), asked + 3);
  EXPECT_EQ(ui.input_requests[asked].title, "Extraction of groups");
  // Both ends of the range have defaults: the first group and the last group.
  EXPECT_EQ(ui.input_requests[asked].prompts[0], "Enter the number of the first group:");
  EXPECT_EQ(ui.input_requests[asked].defaults[0], "1");
  EXPECT_EQ(ui.input_requests[asked + 2].prompts[0], "Enter the number of the last group:");
  EXPECT_EQ(ui.input_requests[asked + 2].defaults[0], "3");
  EXPECT_EQ(program.data().g(), 2);
  EXPECT_EQ(program.data().N(), 3);

  const size_t shown = summaries();
  post(Command::SuppressGroups, {"1", "2"});
  EXPECT_EQ(messages(Caption::Error).back(), " The data musn't be empty after suppressing groups.");
  EXPECT_EQ(program.data().g(), 2);
  // The summary is shown on the unchanged data.
  EXPECT_EQ(summaries(), shown + 1);  // the summary is shown on the unchanged data
  post(Command::PoolGroups, {"1", ScriptedUi::k_cancel});
  EXPECT_EQ(program.data().g(), 2);

  // After the extraction the counts are {3,0}, {0,-1} and {1,1}. Pooling the two columns gives
  // {3}, {-1} and {2}.
  post(Command::PoolGroups, {"1", "2"});
  EXPECT_EQ(ui.input_requests.back().title, "Pool of groups");
  EXPECT_EQ(program.data().effX, test::counts({{3}, {-1}, {2}}));
  post(Command::ExtractGroups);
  post(Command::SuppressGroups);
  // With only one group left, suppressing and extracting are both refused. The extract error came
  // first, so it is second from the end.
  EXPECT_EQ(messages(Caption::Error).back(), " There is only one group to suppress.");
  EXPECT_EQ(messages(Caption::Error).end()[-2], " There is only one group to extract.");
  EXPECT_EQ(posted.display, Display::Nothing);

  // Refused and cancelled commands add no line to the log-book.
  EXPECT_EQ(program.logbook(),
            (Lines{"un-group capture histories", "group capture histories", "extract groups", "pool groups"}));
}

TEST_F(CommandsTest, TrapDependenceSplits) {
  open_verdane("t.rh", "1 5\n$\n$\n1 0 1 1 2\n", "4");
  post(Command::AgeTrapDep);
  EXPECT_EQ(program.data().N(), 3);
  EXPECT_EQ(program.data().K(), 4);
  EXPECT_EQ(program.data().g(), 4);
  EXPECT_EQ(ui.summaries.back().lines[3], "Number of groups =4");
  // Splitting again keeps the four groups from the previous split.
  post(Command::SplitTrapDep);
  EXPECT_EQ(program.data().g(), 4);
  EXPECT_EQ(program.logbook(), (Lines{"split for age & trap-dep analysis", "split for trap-dep analysis"}));
}

TEST_F(CommandsTest, VerdaneAndMarkFilesReadBackAsWritten) {
  // The dipper example is the reference: writing it out and reading it back must give the same
  // histories and counts.
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  const HistoryMatrix X = program.data().X;
  const CountMatrix effX = program.data().effX;
  const fs::path examples = test::example("dipper.inp").parent_path();

  const auto mark = dir / "d.inp";
  post(Command::WriteMark, {mark.string()});
  EXPECT_EQ(ui.file_requests.back().title, "file name for mark format: ");
  // The proposed name is built from the last file opened or written, with the extension of the
  // target format.
  EXPECT_EQ(ui.file_requests.back().proposed_name, (examples / "dipper.inp").string());
  EXPECT_EQ(posted.display, Display::Nothing);
  post(Command::OpenMark, {mark.string()});
  EXPECT_EQ(program.data().X, X);
  EXPECT_EQ(program.data().effX, effX);
  // The data name follows the stem of the file last opened.
  EXPECT_EQ(program.data().name, "d");

  const auto verdane = dir / "d.rh";
  post(Command::WriteVerdane, {verdane.string()});
  EXPECT_EQ(ui.file_requests.back().title, "file name for verdane file: ");
  EXPECT_EQ(ui.file_requests.back().proposed_name, (dir / "d.rh").string());
  // The "7" answers the K question of the Verdane open.
  post(Command::OpenVerdane, {verdane.string(), "7"});
  EXPECT_EQ(program.data().X, X);
  EXPECT_EQ(program.data().effX, effX);

  post(Command::WriteRelease, {(dir / "d.rel").string()});
  EXPECT_EQ(ui.file_requests.back().title, "file name for release format: ");
  // RELEASE lines end in CR LF, and the header gives the occasion and group counts of the data.
  const std::string header = "PROC TITLE FICHIER RELEASE;\r\nPROC CHMATRIX OCCASIONS=7 GROUPS=2;\r\n";
  EXPECT_EQ(test::read_bytes(dir / "d.rel").substr(0, header.size()), header);
  EXPECT_TRUE(messages(Caption::Error).empty());
}

TEST_F(CommandsTest, StatesReadAsLettersAreWrittenBackAsLettersUntilRenumbered) {
  // Letters in a MARK history are read as states and numbered in alphabetical order.
  const std::string letters = "LM0S  3 ;\r\n0SS0  -2 ;\r\nM00L  1 ;\r\n";
  test::write_bytes(dir / "lms.inp", letters);
  post(Command::OpenMark, {(dir / "lms.inp").string()});
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(messages(Caption::Message),
            (std::vector<std::string>{" States written as letters were read as sites: L = 1, M = 2, S = 3"}));
  EXPECT_EQ(program.data().nsite, 3);

  // Cleaning keeps the sites: MARK gets the letters back, Verdane the numbers.
  post(Command::Clean);
  post(Command::WriteMark, {(dir / "out.inp").string()});
  EXPECT_EQ(test::read_bytes(dir / "out.inp"), letters);
  post(Command::WriteVerdane, {(dir / "out.rh").string()});
  // Verdane always writes numbers: L M 0 S with count 3 becomes "1 2 0 3 3".
  EXPECT_EQ(test::read_bytes(dir / "out.rh"), "3 5\n$\n$\n1 2 0 3 3 \n0 3 3 0 -2 \n2 0 0 1 1 \n");

  // New site numbers are not the letters' numbers any more.
  post(Command::RecodeStrata, {"1", "2", "2"});
  post(Command::WriteMark, {(dir / "recoded.inp").string()});
  EXPECT_EQ(test::read_bytes(dir / "recoded.inp"), "1202  3 ;\r\n0220  -2 ;\r\n2001  1 ;\r\n");
  EXPECT_TRUE(messages(Caption::Error).empty());
}

TEST_F(CommandsTest, OccasionsNotSampledAreReadAsNotSeenWithOneWarning) {
  // Each '.' is read as 0, and all three are reported in a single warning with their count.
  test::write_bytes(dir / "dots.inp", "1.10 3 ;\n0.1. 2 ;\n1010 1 ;\n");
  post(Command::OpenMark, {(dir / "dots.inp").string()});
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(program.data().X, test::hist({{1, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}}));
  EXPECT_EQ(messages(Caption::WarningUpper),
            (std::vector<std::string>{" 3 entries '.' (occasion not sampled) were read as not seen: the tests assume "
                                      "that every occasion was sampled"}));
  // No letter-mapping message appears, because these histories hold digits only.
  EXPECT_TRUE(messages(Caption::Message).empty());
}

TEST_F(CommandsTest, FormatsThatCannotHoldTheDataAreRefusedBeforeAnyDialog) {
  // A state of 12 is larger than a single character can hold.
  open_verdane("wide.rh", "2 4\n$\n$\n1 0 12 3\n0 2 2 1\n", "3");
  const size_t dialogs = ui.file_requests.size();
  post(Command::WriteMark, {(dir / "wide.inp").string()});
  post(Command::WriteRelease, {(dir / "wide.rel").string()});
  post(Command::WriteKorvo, {(dir / "wide.kvo").string()});
  EXPECT_EQ(messages(Caption::Error),
            (std::vector<std::string>{" MARK format needs site numbers below 10.",
                                      " RELEASE format needs site numbers below 10.",
                                      " Korvo format is not compatible with multi-site data."}));
  // No file dialog was opened and no file was created: the refusals come before anything is asked
  // or written.
  EXPECT_EQ(ui.file_requests.size(), dialogs);
  EXPECT_FALSE(fs::exists(dir / "wide.inp"));
  EXPECT_FALSE(fs::exists(dir / "wide.rel"));
}

TEST_F(CommandsTest, KorvoAsksOnceForEachGroupAndCohortFilesFollowTheChosenName) {
  open_verdane("k.rh", "2 5\n$\n$\n1 0 1 2 0\n0 1 1 0 4\n", "3");
  // One dialog is opened for each group. Cancelling group 1 only skips that group, and group 2 is
  // still written.
  post(Command::WriteKorvo, {ScriptedUi::k_cancel, (dir / "g2.kvo").string()});
  ASSERT_GE(ui.file_requests.size(), 2u);
  EXPECT_EQ(ui.file_requests.end()[-2].title, "file name for array format and group :1");
  EXPECT_EQ(ui.file_requests.back().title, "file name for array format and group :2");
  EXPECT_EQ(ui.file_requests.back().proposed_name, (dir / "k.kvo").string());
  // Group 2: 4 animals marked at occasion 2, seen again at 3 (the last occasion).
  EXPECT_EQ(test::read_bytes(dir / "g2.kvo"), "2 \n0  4  \n0  0  \n4  \n0  0  \n0  \n0  0  \n0  \n");

  // The base name "coh" gets the cohort number and ".rh" appended.
  post(Command::CohortFiles, {(dir / "coh").string()});
  EXPECT_EQ(ui.file_requests.back().title, "file name for verdane file: ");
  EXPECT_EQ(ui.file_requests.back().filter, "*.rh");
  EXPECT_EQ(test::read_bytes(dir / "coh1.rh"), "1 5\n$\n$\n0 0 1 2 0 \n");
  EXPECT_EQ(test::read_bytes(dir / "coh2.rh"), "1 5\n$\n$\n0 0 1 0 4 \n");
  // Neither history is first seen at occasion 3, and no coh3.rh appears.
  EXPECT_FALSE(fs::exists(dir / "coh3.rh"));
  // Writing files is not a transformation, so it adds nothing to the log-book.
  EXPECT_EQ(program.logbook(), Lines{});
}

TEST_F(CommandsTest, AFailedWriteShowsWhatFailedAndKeepsTheOlderFile) {
  open_verdane("o.rh", "1 4\n$\n$\n1 0 1 2\n", "3");
  // A name of 250 characters is legal, but the temporary file beside it would exceed the
  // file-name limit: the write fails whatever the user's rights (the tests may run as root).
  const fs::path target = dir / (std::string(247, 'o') + ".rh");
  test::write_bytes(target, "older file");
  post(Command::WriteVerdane, {target.string()});
  const auto errors = messages(Caption::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The error text starts with " cannot ", and the full message is printed if it does not.
  EXPECT_EQ(errors[0].rfind(" cannot ", 0), 0u) << errors[0];
  EXPECT_EQ(test::read_bytes(target), "older file");
  // No temporary file is left behind after the failed write.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);  // o.rh and the older file
}

TEST_F(CommandsTest, UndoTakesBackTransformationsOneByOneWithTheirLogBookLines) {
  open_verdane("ms.rh", k_multisite, "4");
  const data::HistorySet opened = program.data();
  post(Command::Undo);
  EXPECT_EQ(messages(Caption::Error).back(), " There is nothing to undo.");

  post(Command::Clean);        // clean data: one row fewer
  post(Command::OneStratum);   // one stratum
  post(Command::ReverseTime);  // refused (a removed animal): nothing to take back
  post(Command::Group);        // group
  ASSERT_EQ(program.logbook(), (Lines{"clean data", "multistrata to one stratum", "group capture histories"}));
  // A refused command pushes no undo level, so three transforms give exactly three levels.
  EXPECT_EQ(program.undo_log().levels(), 3u);

  // Each undo takes back one level and its log-book line, then shows the summary of the restored
  // data.
  post(Command::Undo);
  EXPECT_EQ(program.logbook(), (Lines{"clean data", "multistrata to one stratum"}));
  EXPECT_EQ(program.data().N(), 3);
  EXPECT_EQ(program.data().X.maxCoeff(), 1);
  EXPECT_EQ(posted.display, Display::Summary);
  EXPECT_EQ(ui.summaries.back().lines[4], "Number of sites =1");
  post(Command::Undo);
  post(Command::Undo);
  // Three undos restore data equal to those opened, with an empty log-book and nothing left to
  // undo.
  EXPECT_TRUE(same_data(program.data(), opened));
  EXPECT_TRUE(program.logbook().empty());
  EXPECT_EQ(ui.summaries.back().lines[4], "Number of sites =2");
  EXPECT_FALSE(program.undo_log().can_undo());

  // A group range cancelled at its second dialog changed nothing: nothing to take back.
  post(Command::ExtractGroups, {"1", ScriptedUi::k_cancel});
  EXPECT_FALSE(program.undo_log().can_undo());
  // Append is taken back too.
  test::write_bytes(dir / "more.rh", k_multisite);
  // Appending the four uncleaned rows of k_multisite to the current four gives eight.
  post(Command::AppendVerdane, {(dir / "more.rh").string(), "4"});
  EXPECT_EQ(program.data().N(), 8);
  post(Command::Undo);
  EXPECT_EQ(program.data().N(), 4);
}

TEST_F(CommandsTest, UnwrittenTransformedDataAreDiscardedOnlyWhenTheUserSaysSo) {
  open_verdane("ms.rh", k_multisite, "4");
  test::write_bytes(dir / "other.rh", k_three_groups);
  // An open when nothing has been transformed asks no question.
  post(Command::OpenVerdane, {(dir / "other.rh").string(), "3"});  // nothing transformed: no question
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(program.data().g(), 3);

  post(Command::Clean);
  // Answering no to the discard question abandons the open before any file dialog is shown.
  ui.confirm_answer = false;
  post(Command::OpenVerdane, {(dir / "ms.rh").string(), "4"});
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], "The transformed data have not been written to a file. Discard them?");
  EXPECT_EQ(program.data().g(), 3);  // kept, and no file dialog was shown
  EXPECT_EQ(program.logbook(), Lines{"clean data"});
  // Exit asks the same question and is refused on the same answer.
  EXPECT_FALSE(program.post(Command::Exit).ended);  // Exit refused: the loop goes on
  EXPECT_EQ(ui.questions.size(), 2u);

  // Written as MARK: nothing left to lose. Undo brings back data that were never written.
  post(Command::WriteMark, {(dir / "kept.inp").string()});
  post(Command::OpenMark, {(dir / "kept.inp").string(), "0"});
  // After the MARK write, opening another file asks nothing more.
  EXPECT_EQ(ui.questions.size(), 2u);
  post(Command::Ungroup);
  post(Command::Undo);
  // Undo returns to the data as opened, so Exit needs no confirmation.
  EXPECT_TRUE(program.post(Command::Exit).ended);  // back to the data as opened: no question
  EXPECT_EQ(ui.questions.size(), 2u);
}

}  // namespace
}  // namespace tallix::app
