// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt port of the command loop without the workspace: commands run by the runner on
// its worker thread reach a stand-in for the workspace's widgets only on the GUI thread.
#include "gui/qt_ui_port.hpp"

#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/scripted_ui.hpp"
#include "gui/command_runner.hpp"
#include "gui/scripted_dialogs.hpp"
#include "gui_app.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

// A workspace that notes every call the port makes and the thread it came on.
class NotingView : public WorkspaceView {
 public:
  void show_listing(const std::string& title, const Lines& /*lines*/) override { note("listing " + title); }
  void show_history(std::shared_ptr<HistoryLines> lines) override {
    note("history");
    history_rows = lines->size();
  }
  void show_summary(const app::SummaryView& /*summary*/) override { note("summary"); }
  void close_results_window() override { note("close results"); }
  int group_selection() const override {
    note("group");
    return 1;
  }
  app::OutputDevice output_device_selection() const override {
    note("device");
    return app::OutputDevice::Screen;
  }
  void enable_data_commands() override { note("enable"); }

  bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  mutable std::vector<std::string> calls;
  mutable std::vector<QThread*> threads;
  size_t history_rows = 0;

 private:
  void note(const std::string& call) const {
    calls.push_back(call);
    threads.push_back(QThread::currentThread());
  }
};

TEST(QtUiPort, ReachesTheWorkspaceOnlyOnTheGuiThreadAndNotesTheDataFileChosen) {
  test::ensure_application();
  QWidget window;
  NotingView view;
  CommandRunner runner(&window);
  app::ScriptedUi answers;
  QtUiPort port(&window, view, runner, std::make_unique<ScriptedDialogs>(answers));
  app::Program program(port);

  const std::string dipper = test::example("dipper.inp").string();
  answers.set_answers({dipper, "0"});
  ASSERT_TRUE(runner.run(program, app::Command::OpenMark));
  ASSERT_TRUE(program.loaded());
  EXPECT_TRUE(view.called("summary"));
  EXPECT_TRUE(view.called("enable"));
  EXPECT_TRUE(view.called("history"));
  EXPECT_EQ(view.history_rows, 295U);  // the heading and one line per history
  EXPECT_EQ(port.chosen_data_file().toStdString(), dipper);

  answers.set_answers({});
  ASSERT_TRUE(runner.run(program, app::Command::Test3SR));
  EXPECT_TRUE(view.called("group"));
  EXPECT_TRUE(std::any_of(view.calls.begin(), view.calls.end(),
                          [](const std::string& call) { return call.rfind("listing ", 0) == 0; }));

  ASSERT_FALSE(view.threads.empty());
  for (QThread* thread : view.threads) {
    EXPECT_EQ(thread, QThread::currentThread());
  }
}

}  // namespace
}  // namespace tallix::gui
