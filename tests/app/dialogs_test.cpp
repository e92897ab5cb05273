// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.hpp"

#include <gtest/gtest.h>

#include "app/scripted_ui.hpp"

namespace tallix::app {
namespace {

// Each refused answer becomes the default of the next request: "abc" and "2.5" are not whole
// numbers, 9 fails the 1-to-5 check, and 4 is accepted on the fourth request.
TEST(AskWholeNumber, AsksAgainWithTheLastAnswerAsDefaultUntilAccepted) {
  ScriptedUi ui;
  ui.set_answers({"abc", "2.5", "9", "4"});
  auto k = ask_whole_number(ui, "T", "P", "3", [](long long v) { return v >= 1 && v <= 5; });
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, 4);
  ASSERT_EQ(ui.input_requests.size(), 4u);
  EXPECT_EQ(ui.input_requests[0].defaults[0], "3");
  EXPECT_EQ(ui.input_requests[1].defaults[0], "abc");
  EXPECT_EQ(ui.input_requests[3].defaults[0], "9");
}

TEST(AskWholeNumber, CancelOrARepeatedInvalidDefaultEndsWithNothing) {
  ScriptedUi ui;
  // Cancel on the first request returns nothing, even though the check accepts every value.
  ui.set_answers({ScriptedUi::k_cancel});
  EXPECT_FALSE(ask_whole_number(ui, "T", "P", "3", [](long long) { return true; }));
  // Out of answers: the default is taken once; shown again with it, the dialog is cancelled.
  ui.set_answers({});
  EXPECT_FALSE(ask_whole_number(ui, "T", "P", "0", [](long long v) { return v > 0; }));
}

// The refusal shown on each request explains the previous answer, so the first carries none, while
// the note is repeated on every request.
TEST(AskWholeNumber, ARefusedAnswerIsAskedAgainWithItsReasonAndTheNote) {
  ScriptedUi ui;
  ui.set_answers({"no", "7", "2"});
  auto k = ask_whole_number(ui, {"T", "P", "What is asked.", "0", check_within(0, 3)});
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, 2);
  ASSERT_EQ(ui.input_requests.size(), 3u);
  for (const auto& request : ui.input_requests) {
    EXPECT_EQ(request.note, "What is asked.");
  }
  EXPECT_EQ(ui.input_requests[0].refusal, "");
  EXPECT_EQ(ui.input_requests[1].refusal, "\u201cno\u201d is not a whole number.");
  EXPECT_EQ(ui.input_requests[2].refusal, "Type a whole number from 0 to 3.");
  // Equal bounds get their own wording, since a range of one value leaves a single number to type.
  EXPECT_EQ(check_within(2, 2)(1).error(), "Type 2: it is the only number allowed here.");
  EXPECT_TRUE(check_within(2, 2)(2).ok());
}

}  // namespace
}  // namespace tallix::app
