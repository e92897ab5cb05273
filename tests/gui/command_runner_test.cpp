// SPDX-License-Identifier: GPL-3.0-or-later
// The command runner without the workspace: a command loop over a scripted port, run by
// the runner under a bare window.
#include "gui/command_runner.hpp"

#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/scripted_ui.hpp"
#include "gui_app.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

// A scripted port that notes the thread each data summary is shown on.
class ThreadNotingUi : public app::ScriptedUi {
 public:
  void show_summary(const app::SummaryView& summary) override {
    threads.push_back(QThread::currentThread());
    ScriptedUi::show_summary(summary);
  }
  std::vector<QThread*> threads;
};

class CommandRunnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensure_application(); }

  QWidget window;
  CommandRunner runner{&window};
  ThreadNotingUi ui;
  app::Program program{ui};
  std::vector<std::pair<std::string, app::Command>> events;  // the signals, in order

  void SetUp() override {
    QObject::connect(&runner, &CommandRunner::started, [this](app::Command command) {
      events.emplace_back("started", command);
      // A command asked for while one runs is refused.
      EXPECT_TRUE(runner.busy());
      EXPECT_FALSE(runner.run(program, app::Command::Test3SR));
    });
    QObject::connect(&runner, &CommandRunner::finished, [this](app::Command command, double seconds) {
      events.emplace_back("finished", command);
      EXPECT_FALSE(runner.busy());
      EXPECT_GE(seconds, 0.0);
    });
  }
};

TEST_F(CommandRunnerTest, RunsTheCommandOnAWorkerThreadBetweenStartedAndFinished) {
  ui.set_answers({test::example("dipper.inp").string(), "0"});
  ASSERT_TRUE(runner.run(program, app::Command::OpenMark));

  using Event = std::pair<std::string, app::Command>;
  EXPECT_EQ(events, (std::vector<Event>{{"started", app::Command::OpenMark}, {"finished", app::Command::OpenMark}}));
  EXPECT_FALSE(runner.busy());
  EXPECT_TRUE(runner.last_output().opened);
  EXPECT_TRUE(program.loaded());
  ASSERT_EQ(ui.threads.size(), 1U);
  EXPECT_NE(ui.threads.front(), QThread::currentThread());
}

TEST_F(CommandRunnerTest, AStopLeftFromAnEarlierCommandDoesNotStopTheNextOne) {
  // A Cancel pressed after the last poll of the command before.
  runner.request_stop();
  ui.set_answers({test::example("dipper.inp").string(), "0"});
  ASSERT_TRUE(runner.run(program, app::Command::OpenMark));
  EXPECT_FALSE(runner.last_output().stopped);
  EXPECT_TRUE(program.loaded());
}

}  // namespace
}  // namespace tallix::gui
