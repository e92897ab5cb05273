// SPDX-License-Identifier: GPL-3.0-or-later
// A session as the desktop program records it (the recording port between the command
// loop and the user), written out as a script: tallix-cli running the script prints the
// listings the session showed, from the data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "app/command_table.hpp"
#include "app/program.hpp"
#include "app/recording_ui.hpp"
#include "app/scripted_ui.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

using Listing = std::pair<std::string, Lines>;

// The listings of tallix-cli's standard output, each after its "#### <title>" line.
std::vector<Listing> listings_of(const std::string& out) {
  std::vector<Listing> listings;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#### ", 0) == 0) {
      listings.push_back({line.substr(5), {}});
    } else if (!listings.empty()) {
      listings.back().second.push_back(line);
    }
  }
  return listings;
}

// A user at the desktop program: each command with the answers of its dialogs and the
// group pop-up's entry, through the recording port.
class RecordedSession {
 public:
  RecordedSession() : m_recorder(m_user), m_program(m_recorder) {}

  void run(app::Command command, std::vector<std::string> answers = {}, int group_entry = 0) {
    m_user.set_answers(std::move(answers));
    if (group_entry > 0) {
      m_user.select_group(group_entry);
    }
    m_recorder.begin(command);
    const app::CommandOutput output = m_program.post(command);
    app::RecordedCommand record = m_recorder.end();
    record.stopped = output.stopped;
    m_commands.push_back(std::move(record));
  }

  // What it showed, the History listings left out (the terminal program prints the
  // data summary in their place).
  std::vector<Listing> listings() const {
    std::vector<Listing> out;
    for (const auto& l : m_user.listings) {
      if (l.title != "History") {
        out.push_back({l.title, l.lines});
      }
    }
    return out;
  }

  const std::vector<app::RecordedCommand>& commands() const { return m_commands; }
  app::Program& program() { return m_program; }

 private:
  app::ScriptedUi m_user;
  app::RecordingUi m_recorder;
  app::Program m_program;
  std::vector<app::RecordedCommand> m_commands;
};

TEST(SessionScript, ReplaysTheListingsOfASessionFromTheDataFiles) {
  test::TempDir dir;
  // The data in a folder whose name has a blank: the script quotes the paths.
  const auto folder = dir / "field data";
  std::filesystem::create_directories(folder);
  const auto dipper = folder / "dipper.inp";
  const auto geese = folder / "geese.inp";
  std::filesystem::copy_file(test::example("dipper.inp"), dipper);
  std::filesystem::copy_file(test::example("geese.inp"), geese);
  const auto written = dir / "written.inp";

  RecordedSession s;
  s.run(app::Command::OpenMark, {dipper.string(), "0"});
  s.run(app::Command::Test3SR, {}, 3);                       // TEST3.SR on all groups
  s.run(app::Command::ExtractGroups, {"0", "5", "2", "2"});  // Extract groups: 0 and 5 refused, then group 2 to 2
  s.run(app::Command::Test2CT);                              // TEST2.CT on the one group left
  s.run(app::Command::Logbook);
  s.run(app::Command::Undo);
  s.run(app::Command::Redo);
  s.run(app::Command::Undo);
  s.run(app::Command::SuppressGroups, {app::ScriptedUi::k_cancel});  // Suppress groups, cancelled
  s.run(app::Command::Test2CL, {}, 2);                               // TEST2.CL on group 2
  s.run(app::Command::WriteMark, {written.string()});                // Write (Mark Format): not replayed
  s.run(app::Command::OpenMark, {geese.string(), "0"});
  s.run(app::Command::Test3G, {}, 2);                  // TEST3G on "all" (geese has one group)
  s.run(app::Command::RecodeStrata, {"1", "1", "2"});  // Recode strata: sites 1 and 2 as 1, 3 as 2
  s.run(app::Command::TestWbwa);                       // Test WBWA
  s.run(app::Command::Logbook);
  ASSERT_EQ(s.program().data().name, "geese");
  ASSERT_EQ(s.program().logbook(), (Lines{"recode strata"}));

  const std::string script = app::session_script(s.commands());
  // The refused answers are not in it; the cancelled command and the writer are comments.
  EXPECT_NE(script.find("extract-groups 2 2\n"), std::string::npos) << script;
  EXPECT_NE(script.find("# suppress-groups !cancel"), std::string::npos) << script;
  EXPECT_NE(script.find("# write-mark "), std::string::npos) << script;
  EXPECT_NE(script.find("open-mark \"" + dipper.string() + "\" 0\n"), std::string::npos) << script;
  const auto script_file = dir / "session script.txt";
  test::write_bytes(script_file, script);
  std::filesystem::remove(written);

  const CliRun r = run_cli({"--quiet", "--script", script_file.string()});
  EXPECT_EQ(r.status, k_exit_ok) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<Listing> replayed;
  for (auto& l : listings_of(r.out)) {
    if (l.first != "Summary") {
      replayed.push_back(std::move(l));
    }
  }
  const std::vector<Listing> shown = s.listings();
  ASSERT_EQ(replayed.size(), shown.size()) << script << r.out;
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(replayed[i].first, shown[i].first) << i;
    EXPECT_EQ(replayed[i].second, shown[i].second) << shown[i].first;
  }
  EXPECT_FALSE(std::filesystem::exists(written));  // the script writes none of the user's files
}

}  // namespace
}  // namespace tallix::cli
