#include "app/dialogs.hpp"

#include <gtest/gtest.h>

#include "app/scripted_ui.hpp"

namespace tallix::app {
namespace {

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
  ui.set_answers({ScriptedUi::k_cancel});
  EXPECT_FALSE(ask_whole_number(ui, "T", "P", "3", [](long long) { return true; }));
  // Out of answers: the default is taken once; shown again with it, the dialog is cancelled.
  ui.set_answers({});
  EXPECT_FALSE(ask_whole_number(ui, "T", "P", "0", [](long long v) { return v > 0; }));
}

}  // namespace
}  // namespace tallix::app
