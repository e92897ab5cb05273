// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program under a German or French locale (decimal comma) writes its global
// file, CSV, JSON and report numbers byte for byte as under the "C" locale.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QProcess>
#include <map>

#include "app/scripted_ui.hpp"
#include "gui/main_window.hpp"
#include "gui/results_window.hpp"
#include "gui/scripted_dialogs.hpp"
#include "gui_app.hpp"
#include "locale_util.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

namespace fs = std::filesystem;

// Everything the result flow wrote, by file name (the PDF report as its text, without the
// lines that carry the time of day).
std::map<std::string, std::string> run_result_flow(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  app::ScriptedUi answers;
  MainWindow window(std::make_unique<ScriptedDialogs>(answers));
  window.show();
  const auto choose = [&](app::Command command, std::vector<std::string> dialog_answers = {}) {
    answers.set_answers(std::move(dialog_answers));
    window.action(command)->trigger();
  };
  const auto pick = [](QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  };
  choose(app::Command::OpenMark, {test::example("dipper.inp").string(), "0"});
  pick(window.group_popup(), window.group_popup()->count() - 1);  // all groups
  answers.set_answers({(dir / "global.txt").string()});
  pick(window.output_device(), 2);                 // New global file
  for (const app::Command command :
       {app::Command::MArray, app::Command::Test3SR, app::Command::Test3SM, app::Command::Test2CT,
        app::Command::Test2CL, app::Command::SumTests, app::Command::Chat}) {  // the m-array, the tests, sums, c-hat
    choose(command);
  }
  ResultsWindow* results = window.results_window();
  EXPECT_NE(results, nullptr);
  const auto path = [&dir](const char* name) { return QString::fromStdString((dir / name).string()); };
  EXPECT_TRUE(results->save_selected_csv(path("selected.csv")));
  EXPECT_TRUE(results->save_selected_json(path("selected.json")));
  EXPECT_TRUE(results->save_selected_text(path("selected.txt")));
  EXPECT_TRUE(results->save_session_json(path("session.json")));
  EXPECT_TRUE(results->save_report_pdf(path("report.pdf")));
  pick(window.output_device(), 0);  // closes the global file

  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "report.pdf") {
      QProcess pdftotext;
      pdftotext.start(QStringLiteral("pdftotext"),
                      {QString::fromStdString(entry.path().string()), QStringLiteral("-")});
      EXPECT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
      std::string text;
      for (const QString& line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1Char(':'))) {  // times of day ("12:04:31") differ between runs
          text += line.toStdString() + "\n";
        }
      }
      out[name] = text;
    } else {
      out[name] = test::read_bytes(entry.path());
    }
  }
  // The session JSON and the result JSON carry the time of each result: the same for
  // both runs only to the second, so they are compared without it.
  for (const char* name : {"selected.json", "session.json"}) {
    std::string& text = out[name];
    for (size_t at = text.find("\"time\""); at != std::string::npos; at = text.find("\"time\"", at + 1)) {
      const size_t end = text.find('\n', at);
      text.erase(at, end - at);
    }
  }
  return out;
}

TEST(LocaleGui, ResultFlowWritesTheSameBytesUnderDecimalCommaLocales) {
  test::ensure_application();
  test::TempDir dir;
  std::map<std::string, std::string> c_outputs;
  {
    test::ProcessLocale c("C");
    ASSERT_TRUE(c.ok()) << c.why();
    c_outputs = run_result_flow(dir / "out");
  }
  ASSERT_EQ(c_outputs.size(), 6u);
  ASSERT_NE(c_outputs["global.txt"].find("0."), std::string::npos);
  for (const std::string name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(name);
    test::ProcessLocale locale(name);
    if (!locale.ok()) {
      GTEST_SKIP() << locale.why();
    }
    const auto outputs = run_result_flow(dir / "out");
    ASSERT_EQ(outputs.size(), c_outputs.size());
    for (const auto& [file, bytes] : c_outputs) {
      ASSERT_TRUE(outputs.count(file)) << file;
      EXPECT_TRUE(outputs.at(file) == bytes) << file << " differs; under " << name << ":\n"
                                             << outputs.at(file).substr(0, 3000);
    }
  }
}

}  // namespace
}  // namespace tallix::gui
