// SPDX-License-Identifier: GPL-3.0-or-later
// Data in as users keep it: the layout of a MARK file's values, group names, and the
// tables of histories and of capture records.
#include <gtest/gtest.h>

#include <sstream>

#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "data/mark.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

// The scripted port, noting which data set was held when a warning came.
class WatchingUi : public ScriptedUi {
 public:
  const Program* program = nullptr;
  bool load_answer = true;
  std::vector<std::string> held_at_warning;

  bool warn_before_loading(const std::string& text) override {
    held_at_warning.push_back(program->data().name);
    message(Caption::WarningUpper, text);
    return load_answer;
  }
};

class ImportTest : public ::testing::Test {
 protected:
  WatchingUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced
  test::TempDir dir;

  void SetUp() override { ui.program = &program; }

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

  // The listings of the four single-site tests over all groups of the data loaded.
  Lines four_tests() {
    ui.select_group(static_cast<int>(program.data().g()) + 1);
    Lines out;
    for (const Command command : {Command::Test3SR, Command::Test3SM, Command::Test2CT, Command::Test2CL}) {
      post(command);
      out.insert(out.end(), posted.listing.begin(), posted.listing.end());
    }
    return out;
  }

  std::vector<std::string> texts(Caption caption) const {
    std::vector<std::string> out;
    for (const auto& [c, text] : ui.messages) {
      if (c == caption) out.push_back(text);
    }
    return out;
  }
};

// One frequency column, then weight in grams and length in mm: whole numbers, so nothing
// in the values says they are covariates, but one animal a line says it.
const char* const k_weights = "/* weight, length */\n0110 1 23 11;\n1011 1 31 12;\n0011 -1 27 10;\n";

TEST_F(ImportTest, TheDefaultLayoutIsWhatTheValuesMakePlainAndMeasurementsWarnBeforeLoading) {
  // A decimal covariate after two whole columns: one covariate by default.
  post(Command::OpenMark, {fixture("mass.inp", "0110 2 0 0.5 ;\n1001 0 -3 1.25 ;\n")});
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(ui.input_requests.back().defaults[0], "1");
  EXPECT_EQ(program.data().g(), 2);
  EXPECT_TRUE(texts(Caption::WarningUpper).empty());

  // Whole-number covariates taken as groups by default: warned before the data change.
  ui.messages.clear();
  post(Command::OpenMark, {fixture("weights.inp", k_weights)});
  const auto warnings = texts(Caption::WarningUpper);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            " Value 2 after each history, taken as the counts of group 2, looks like a measurement: it reaches 31 "
            "where the first column holds one animal a line (its values are -1, 0 and 1). If it is an individual "
            "covariate, give 2 covariate column(s).");
  EXPECT_EQ(ui.held_at_warning, std::vector<std::string>{"mass"});  // the data were not loaded yet
  EXPECT_EQ(program.data().name, "weights");                        // the scripted answer loads all the same

  // Answering Cancel to the warning keeps the data set as it was.
  ui.load_answer = false;
  post(Command::OpenMark, {fixture("weights2.inp", k_weights)});
  EXPECT_EQ(program.data().name, "weights");
  // Stating the layout: no warning.
  ui.messages.clear();
  post(Command::OpenMark, {fixture("weights3.inp", k_weights), "2", "1"});
  EXPECT_EQ(program.data().name, "weights3");
  EXPECT_EQ(program.data().g(), 1);
  EXPECT_TRUE(texts(Caption::WarningUpper).empty());
}

TEST_F(ImportTest, TheGroupCountMustMakeUpTheValuesWithTheCovariates) {
  const std::string path = fixture("weights.inp", k_weights);
  post(Command::OpenMark, {path, "1", "1"});  // 3 values are not 1 group and 1 covariate: asked again, then cancelled
  EXPECT_FALSE(program.loaded());
  ASSERT_GE(ui.input_requests.size(), 2u);
  EXPECT_EQ(ui.input_requests[1].refusal,
            "Each history is followed by 3 values, not 1 group column(s) and 1 covariate column(s).");
  post(Command::OpenMark, {path, "1", "2"});
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(program.data().g(), 2);
}

TEST_F(ImportTest, GlabelNamesTheGroupsInTheSummaryAndTheResultsAndWritesBack) {
  std::ostringstream text;
  text << "/* European dipper\n   glabel(1)=males;\n   glabel(2)=females; */\n";
  text << "1111110 1 0;\n1100000 0 1;\n1010100 1 0;\n0111000 0 1;\n1110000 1 0 ;\n";
  post(Command::OpenMark, {fixture("named.inp", text.str())});
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(ui.summaries.back().lines.back(), "Groups : 1 = males, 2 = females");
  EXPECT_EQ(ui.summaries.back().group_entries, (std::vector<std::string>{"1 males", "2 females", "all"}));

  ui.select_group(3);
  post(Command::Test3SR);
  ASSERT_FALSE(ui.results.empty());
  ASSERT_EQ(ui.results.back().tests.size(), 2u);
  EXPECT_EQ(ui.results.back().tests[0].group_name, "males");
  EXPECT_EQ(ui.results.back().tests[1].group_name, "females");
  // The classic listing keeps numbers.
  EXPECT_NE(posted.listing[0].find("group =1"), std::string::npos) << posted.listing[0];

  // Written as glabel comments, read back as they were.
  const std::string written = (dir / "back.inp").string();
  post(Command::WriteMark, {written});
  const data::HistorySet before = program.data();
  post(Command::OpenMark, {written});
  EXPECT_EQ(program.data().group_names, before.group_names);
  EXPECT_EQ(program.data().X, before.X);
  EXPECT_EQ(program.data().effX, before.effX);

  // Extracting group 2 keeps its name; undo brings both back.
  post(Command::ExtractGroups, {"2", "2"});
  EXPECT_EQ(program.data().group_names, std::vector<std::string>{"females"});
  post(Command::Undo);
  EXPECT_EQ(program.data().group_names, (std::vector<std::string>{"males", "females"}));
}

// dipper.inp as R users keep it: write.csv of a data frame with ch, freq and sex
// (quoted header, the row names first), and as capture records, one row per capture with
// its date, occasion t in the year 1980 + t.
struct DipperShapes {
  std::string table;
  std::string records;
};

DipperShapes dipper_shapes() {
  const auto f = data::read_mark(test::example("dipper.inp"));
  EXPECT_TRUE(f.ok());
  DipperShapes out;
  out.table = "\"\",\"ch\",\"freq\",\"sex\"\n";
  out.records = "ring\tdate\tsex\n";
  for (Index i = 0; i < f->n(); ++i) {
    std::string ch;
    for (Index t = 0; t < f->K(); ++t) {
      ch += static_cast<char>('0' + f->X(i, t));
    }
    const bool male = f->counts(i, 0) != 0;
    const auto count = static_cast<long long>(male ? f->counts(i, 0) : f->counts(i, 1));
    const std::string sex = male ? "Male" : "Female";
    out.table += "\"" + std::to_string(i + 1) + "\",\"" + ch + "\"," + std::to_string(count) + ",\"" + sex + "\"\n";
    for (Index t = 0; t < f->K(); ++t) {
      if (f->X(i, t) != 0) {
        // Captures spread over the first days of June.
        const int day = 1 + static_cast<int>((i + t) % 9);
        out.records += "D" + std::to_string(i + 1) + "\t" + std::to_string(1981 + t) + "-06-0" + std::to_string(day) +
                       "\t" + sex + "\n";
      }
    }
  }
  return out;
}

TEST_F(ImportTest, DipperAsATableAndAsCaptureRecordsGivesTheListingsOfTheMarkFile) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  ASSERT_TRUE(program.loaded());
  const Lines expected = four_tests();
  ASSERT_GT(expected.size(), 20u);

  const DipperShapes shapes = dipper_shapes();
  post(Command::ImportTable, {fixture("dipper.csv", shapes.table)});  // the columns found: ch, freq, sex
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(program.data().kind_file, "Table");
  EXPECT_EQ(program.data().group_names, (std::vector<std::string>{"Male", "Female"}));
  const auto notes = texts(Caption::Message);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(),
            " Read as a table separated by commas: 294 histories of 7 occasions from the column 'ch', counts from "
            "'freq'.\n 2 groups from the column 'sex': 1 = Male, 2 = Female");
  EXPECT_EQ(four_tests(), expected);

  ui.messages.clear();
  post(Command::ImportRecords,
       {fixture("dipper-records.txt", shapes.records), "ring", "date", "-", "sex", "1981-06-01 every 365 days"});
  ASSERT_TRUE(program.loaded()) << ui.messages.back().second;
  EXPECT_EQ(program.data().kind_file, "Records");
  EXPECT_EQ(program.data().N(), 294);
  EXPECT_EQ(program.data().K(), 7);
  EXPECT_EQ(four_tests(), expected);
  // Undo after an import finds nothing to undo, as after Open.
  ui.messages.clear();
  post(Command::Undo);
  EXPECT_EQ(texts(Caption::Error), std::vector<std::string>{" There is nothing to undo."});
}

TEST_F(ImportTest, CaptureRecordsReportDuplicatesAndRefuseConflicts) {
  const std::string records =
      "id,occasion,state\n"
      "a,1,B\n"  // line 2
      "a,3,N\n"
      "b,2,N\n"
      "a,3,N\n"  // line 5: the same capture again
      "b,3,B\n";
  post(Command::ImportRecords, {fixture("states.csv", records)});  // columns found: id, occasion, state
  ASSERT_TRUE(program.loaded());
  EXPECT_EQ(program.data().X, test::hist({{1, 0, 2}, {0, 2, 1}}));
  EXPECT_EQ(program.data().state_letters, "BN");
  EXPECT_EQ(texts(Caption::Message).back(),
            " Read as capture records separated by commas: 2 animals, 4 captures on 3 occasions.\n"
            " 1 row repeats a capture (same animal, same occasion) and counted once: line 5.\n"
            " Sites from the column 'state': B = 1, N = 2");

  const data::HistorySet before = program.data();
  post(Command::ImportRecords, {fixture("conflict.csv", records + "b,2,B\n")});
  EXPECT_EQ(texts(Caption::Error).back(),
            " The animal 'b' is caught in two sites at occasion 2: lines 4 and 7 of the file");
  EXPECT_EQ(program.data().X, before.X);
  EXPECT_EQ(program.data().name, "states");
}

}  // namespace
}  // namespace tallix::app
