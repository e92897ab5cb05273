// SPDX-License-Identifier: GPL-3.0-or-later
// tallix-cli under a German or French locale (decimal comma) writes every listing, file,
// JSON document and CSV table byte for byte as it does under the "C" locale.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cli_run.hpp"
#include "locale_util.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

namespace fs = std::filesystem;

// Everything a set of runs wrote: "stdout N", "stderr N" and every file by name.
using Outputs = std::map<std::string, std::string>;

// A JSON document without the time of day of each result ("time": "2026-12-16T23:40:05"),
// which differs between runs a second apart.
std::string without_times(std::string text) {
  for (size_t at = text.find("\"time\": \""); at != std::string::npos; at = text.find("\"time\": \"", at + 1)) {
    text.erase(at, text.find('"', at + 9) + 1 - at);
  }
  return text;
}

Outputs run_everything(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dipper = test::example("dipper.inp").string();
  const std::string geese = test::example("geese.inp").string();
  const auto in_dir = [&](const std::string& name) { return (dir / name).string(); };
  const std::vector<std::vector<std::string>> runs = {
      {dipper,
       "output",
       "global",
       in_dir("global.txt"),
       "m-array",
       "test3sr",
       "test3sm",
       "test2ct",
       "test2cl",
       "sum-tests",
       "chat",
       "write-verdane",
       in_dir("d.rh"),
       "write-mark",
       in_dir("d.inp"),
       "write-release",
       in_dir("d.rel"),
       "write-korvo",
       in_dir("g1.kvo"),
       in_dir("g2.kvo"),
       "write-marray",
       in_dir("g1.array"),
       in_dir("g2.array"),
       "cohort-files",
       in_dir("cohort"),
       "logbook"},
      {"--format", "json", dipper, "test3sr", "test3sm", "test2ct", "test2cl", "sum-tests", "chat"},
      {"--format", "csv", dipper, "test3sr", "test3sm", "test2ct", "test2cl", "sum-tests", "chat"},
      {geese, "test3g", "test-wbwa", "testm"},
      {"--format", "json", geese, "test3g", "test-wbwa", "testm"},
  };
  Outputs out;
  for (size_t k = 0; k < runs.size(); ++k) {
    const CliRun r = run_cli(runs[k]);
    EXPECT_EQ(r.status, k_exit_ok) << r.err;
    out["stdout " + std::to_string(k)] = without_times(r.out);
    out["stderr " + std::to_string(k)] = r.err;
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    out[entry.path().filename().string()] = test::read_bytes(entry.path());
  }
  return out;
}

TEST(LocaleCli, EveryOutputIsTheSameUnderDecimalCommaLocales) {
  test::TempDir dir;
  const fs::path work = dir / "out";
  Outputs c_outputs;
  {
    test::ProcessLocale c("C");
    ASSERT_TRUE(c.ok()) << c.why();
    c_outputs = run_everything(work);
  }
  ASSERT_TRUE(c_outputs.count("global.txt"));
  ASSERT_TRUE(c_outputs.count("cohort1.rh"));
  // The runs print decimals, so that a comma would show.
  ASSERT_NE(c_outputs["stdout 0"].find("0."), std::string::npos);
  for (const std::string name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(name);
    test::ProcessLocale locale(name);
    if (!locale.ok()) {
      GTEST_SKIP() << locale.why();
    }
    const Outputs outputs = run_everything(work);
    ASSERT_EQ(outputs.size(), c_outputs.size());
    for (const auto& [what, bytes] : c_outputs) {
      ASSERT_TRUE(outputs.count(what)) << what;
      EXPECT_TRUE(outputs.at(what) == bytes) << what << " differs; under " << name << ":\n"
                                             << outputs.at(what).substr(0, 2000);
    }
  }
}

}  // namespace
}  // namespace tallix::cli
