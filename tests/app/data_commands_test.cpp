// Opening and verifying data files through the command loop, with the scripted UI port:
// the reader's answers and refusals as the user sees them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

class DataCommandsTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  Program program{ui};
  test::TempDir dir;

  std::string fixture(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    test::write_bytes(path, bytes);
    return path.string();
  }

  void post(int code, std::vector<std::string> answers) {
    ui.set_answers(std::move(answers));
    program.post(code);
  }
};

// Two groups and one decimal covariate, a comment, CR LF line ends.
const char* const k_mark_with_covariate =
    "/* two groups, body mass */\r\n"
    "0110 2 0 0.5 ;\r\n"
    "1001 0 -3 1.25 ;\r\n";

TEST_F(DataCommandsTest, OpenMarkDropsTheCovariatesTheUserNames) {
  // 3 is more than g0 - 1 = 2: the question comes back with the last answer.
  post(110, {fixture("mass.inp", k_mark_with_covariate), "3", "1"});
  ASSERT_TRUE(program.loaded);
  ASSERT_EQ(ui.input_requests.size(), 2u);
  EXPECT_EQ(ui.input_requests[1].defaults[0], "3");
  CountMatrix effX(2, 2);
  effX << 2, 0, 0, -3;
  EXPECT_EQ(program.data.effX, effX);
  EXPECT_EQ(program.data.K(), 4);
  EXPECT_EQ(program.data.name, "mass");
  EXPECT_EQ(program.data.kind_file, "Mark");
}

TEST_F(DataCommandsTest, RefusedFilesShowTheReadersMessageAndKeepTheData) {
  post(110, {test::example("dipper.inp").string(), "0"});
  ASSERT_EQ(program.data.name, "dipper");
  ui.messages.clear();

  // Keeping the covariate as a group: 0.5 animals is not a count.
  post(110, {fixture("mass.inp", k_mark_with_covariate), "0"});
  post(110, {fixture("bad.inp", "0110 1 ;\n01x0 1 ;\n")});
  // Confirming 6 occasions turns the negative count column into an occasion.
  post(11, {fixture("neg.rh", "3 7\n$\n$\n1 1 0 1 0 12 7\n1 0 0 0 0 30 25\n0 1 1 0 0 -2 -1\n"), "6"});
  post(11, {fixture("huge.rh", "1000000000000 5\n$\n$\n1 0 1 0 1\n")});

  const std::vector<std::pair<Caption, std::string>> expected = {
      {Caption::Error, " Error on the line :2, the count 0.5 of group 3 is not a whole number"},
      {Caption::Error, " Error on the line :2, 'x' in the history is not a digit"},
      {Caption::Error, " Error on the line :6, the history holds the negative value -2 at occasion 6"},
      {Caption::Error,
       " Error on the line :1, the header announces 1000000000000 histories of 5 values, more than the file holds"},
  };
  EXPECT_EQ(ui.messages, expected);
  EXPECT_EQ(program.data.name, "dipper");
  EXPECT_EQ(program.data.K(), 7);
  EXPECT_EQ(program.data.g(), 2);
}

TEST_F(DataCommandsTest, VerifyMarkWarnsAboutEachSkippedLineThenReports) {
  post(116, {fixture("notes.inp", "0110 1 ;\nnote\n0011 2 ;\n")});
  post(116, {fixture("bad.inp", "0110 1 ;\n\n01101 1 ;\n0011 2 ;\n")});
  const std::vector<std::pair<Caption, std::string>> expected = {
      {Caption::WarningUpper, " Ligne incomplete :2"},
      {Caption::Message, " FILE seems OK "},
      {Caption::WarningUpper, " Ligne incomplete :2"},
      {Caption::Error, " Error on the line :3"},
  };
  EXPECT_EQ(ui.messages, expected);
  EXPECT_FALSE(program.loaded);
}

}  // namespace
}  // namespace tallix::app
