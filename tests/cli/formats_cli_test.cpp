// SPDX-License-Identifier: GPL-3.0-or-later
// tallix-cli --format: the JSON document, the CSV table and the text listings of every
// test command on the example data sets carry the same numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "common/text.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

using nlohmann::json;

// The listings of a text run by title, in order.
std::vector<std::pair<std::string, std::string>> listings(const std::string& out) {
  // Each "#### " heading opens a new pair of title and body, and the body collects every following
  // line up to the next heading. Lines before the first heading are dropped because result is
  // still empty. Every body line gets a "\n" appended, so a body ends with a newline even when the
  // output did not.
  std::vector<std::pair<std::string, std::string>> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 only matches at the start, so this is a prefix test; substr(5) then
    // drops the five characters of "#### ".
    if (line.rfind("#### ", 0) == 0) {
      result.emplace_back(line.substr(5), "");
    } else if (!result.empty()) {
      result.back().second += line + "\n";
    }
  }
  return result;
}

// Formats one double with a printf-style format into a 64-byte buffer; snprintf cuts longer text
// at 63 characters, still zero-terminated.
std::string printf_of(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// True when the listing shows v in one of the ways the listings print numbers.
bool printed(const std::string& listing, double v) {
  // A number counts as shown if any of four renderings occurs anywhere in the listing: num2str's
  // form, "%7.3f" (0.5 gives "  0.500"), two decimals padded to width 4 between double underscores
  // ("__0.50__"), or no decimals padded to width 4 ("__   1__" for 1.0). Because this is a
  // substring search, a match can also come from another number that contains the same text.
  for (const std::string& text : {num2str(v), printf_of("%7.3f", v), printf_of("__%04.2f__", v),
                                  printf_of("__%4.0f__", v)}) {
    if (listing.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Splits CSV text into rows of fields. A comma ends a field, a pair of quotes inside a quoted
// field stands for one quote, and commas or line breaks inside quotes stay in the field.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quoted) {
      // For example the field "a""b" reads as a"b; a single quote closes the quoted part, and any
      // text after it is appended to the same field.
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
        field += '"';
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++k;
    } else {
      field += c;
    }
  }
  // A last row that is not ended by CRLF is never pushed, so it does not appear in the result.
  return rows;
}

// The CSV field of a JSON number: empty for null, else the number to 17 digits.
bool same_number(const std::string& field, const json& value) {
  // The comparison is exact equality after stod, so it passes only when the CSV field round-trips
  // to the same double the JSON holds. A shorter printing such as 6 digits would fail. A JSON
  // value that is neither null nor a number makes get<double> throw.
  if (value.is_null()) {
    return field.empty();
  }
  return !field.empty() && std::stod(field) == value.get<double>();
}

// Each example data set is run three times with the same arguments, as text, as JSON and as CSV.
// Every number in the JSON must also appear in the matching text listing and in its CSV row.
TEST(CliFormats, JsonCsvAndTextCarryTheSameValues) {
  // Single-site files get the single-site commands and multisite files get the multisite ones;
  // chat is in both lists.
  const std::vector<std::string> single = {"m-array", "test3sr", "test3sm", "test2ct", "test2cl", "sum-tests", "chat"};
  const std::vector<std::string> multi = {"test-wbwa", "test3g", "testm", "lrt-jmv-as", "sum-multisite", "chat"};
  // The bool picks the command list: true selects single.
  const std::map<std::string, bool> examples = {
      {"dipper", true}, {"capsid", true}, {"chase", true}, {"geese", false}, {"titis", false}};
  for (const auto& [name, single_site] : examples) {
    SCOPED_TRACE(name);
    // The arguments are --quiet, then the data file, then the commands, and the runs below only
    // add --format in front.
    std::vector<std::string> args = {"--quiet", test::example(name + ".inp").string()};
    const auto& commands = single_site ? single : multi;
    args.insert(args.end(), commands.begin(), commands.end());

    const CliRun text = run_cli(args);
    std::vector<std::string> json_args = args, csv_args = args;
    // JSON is asked for as two arguments and CSV as a single "--format=csv", so both spellings of
    // the option are exercised.
    json_args.insert(json_args.begin(), {"--format", "json"});
    csv_args.insert(csv_args.begin(), "--format=csv");
    const CliRun as_json = run_cli(json_args);
    const CliRun as_csv = run_cli(csv_args);
    // An ASSERT inside the loop returns from the whole test, so a failing text run also skips the
    // examples still to come in the map.
    ASSERT_EQ(text.status, k_exit_ok) << text.err;
    EXPECT_EQ(as_json.status, k_exit_ok);
    EXPECT_EQ(as_csv.status, k_exit_ok);
    // The diagnostics on standard error must not change with --format json.
    EXPECT_EQ(as_json.err, text.err);

    const auto shown = listings(text.out);
    const json doc = json::parse(as_json.out);
    // The JSON document carries schema version 1 and the data set's name, and has exactly one
    // result per command.
    EXPECT_EQ(doc["schema_version"], 1);
    EXPECT_EQ(doc["data"]["name"], name);
    const json& results = doc["commands"];
    ASSERT_EQ(results.size(), commands.size());
    // The text run shows the summary first, then one listing per command.
    ASSERT_EQ(shown.size(), commands.size() + 1);

    const auto rows = parse_csv(as_csv.out);
    ASSERT_FALSE(rows.empty());
    // The header row is fixed: these 20 columns, in this order.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"command",   "data_file", "test",    "group",          "group_name",
                                                 "groups",    "occasion",  "site",    "statistic_name", "label",
                                                 "statistic", "df",        "p",       "method",         "signed",
                                                 "lor",       "note",      "reading", "c-hat",          "c-hat-used"}));
    // Finds the column's index in the header and reads that field of row r. A name not in the
    // header gives an index equal to the header size, so at() throws, as it does for a row shorter
    // than the header.
    const auto column = [&](const std::vector<std::string>& r, const std::string& name) -> const std::string& {
      return r.at(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
    };
    // CSV rows are read in order by this cursor, from the first row after the header: for each
    // command, for each test, first its components and then its statistics.
    size_t row = 1;
    for (size_t c = 0; c < commands.size(); ++c) {
      const json& result = results[c];
      SCOPED_TRACE(commands[c]);
      EXPECT_EQ(result["command"], commands[c]);
      // shown[0] is the summary, so command c's listing is shown[c + 1].
      const std::string& listing = shown[c + 1].second;
      EXPECT_EQ(result["title"], shown[c + 1].first);
      std::string from_json;
      // The JSON listing holds one string per line; joined with "\n" it must equal the text
      // listing byte for byte, including the trailing newline that listings() adds.
      for (const auto& line : result["listing"]) from_json += line.get<std::string>() + "\n";
      EXPECT_EQ(from_json, listing);
      ASSERT_FALSE(result["tests"].empty());
      for (const json& test : result["tests"]) {
        // The trace names the test and group, so a failure inside a run of many tests can be
        // located.
        SCOPED_TRACE(test["test"].get<std::string>() + " group " + std::to_string(test["group"].get<int>()));
        // Every row names its command, data set, test, groups and reading as the JSON does.
        const auto same_test = [&](const std::vector<std::string>& r) {
          EXPECT_EQ(column(r, "command"), commands[c]);
          EXPECT_EQ(column(r, "data_file"), name);
          EXPECT_EQ(column(r, "test"), test["test"]);
          EXPECT_EQ(column(r, "group"), std::to_string(test["group"].get<int>()));
          // A null group_name is written as an empty field.
          EXPECT_EQ(column(r, "group_name"), test["group_name"].is_null() ? "" : test["group_name"]);
          std::string groups;
          // Group numbers are joined with single spaces, so [1, 2] becomes "1 2".
          for (const json& g : test["groups"]) groups += (groups.empty() ? "" : " ") + std::to_string(g.get<int>());
          EXPECT_EQ(column(r, "groups"), groups);
          const json& reading = test["reading"];
          EXPECT_EQ(column(r, "reading"), reading.is_null() ? "" : reading["code"]);
          // When there is no reading, both c-hat columns must be empty, which same_number checks
          // against a null json().
          EXPECT_TRUE(same_number(column(r, "c-hat"), reading.is_null() ? json() : reading["c-hat"]));
          EXPECT_TRUE(same_number(column(r, "c-hat-used"), reading.is_null() ? json() : reading["c-hat-used"]));
        };
        // Every component gives exactly one CSV row, with occasion filled in and the
        // statistic_name and label columns empty.
        for (const json& comp : test["components"]) {
          for (const char* key : {"statistic", "p", "df", "signed", "lor"}) {
            // Numbers of a not-computable component are not searched for in the listing, but they
            // are still compared with the CSV below.
            if (comp[key].is_number() && comp["method"] != "not-computable") {
              EXPECT_TRUE(printed(listing, comp[key].get<double>())) << key << " " << comp[key];
            }
          }
          // Degrees of freedom are whole numbers, and written as integers.
          EXPECT_TRUE(comp["df"].is_number_integer()) << comp["df"];
          // Guards the cursor: more components than CSV rows fails here instead of reading past
          // the end.
          ASSERT_LT(row, rows.size());
          const auto& r = rows[row++];
          same_test(r);
          EXPECT_EQ(column(r, "occasion"), std::to_string(comp["occasion"].get<int>()));
          EXPECT_EQ(column(r, "statistic_name"), "");
          EXPECT_EQ(column(r, "label"), "");
          EXPECT_TRUE(same_number(column(r, "statistic"), comp["statistic"]));
          EXPECT_TRUE(same_number(column(r, "df"), comp["df"]));
          // df must be written as an integer, so "9" passes and "9.0" or "9e0" fails.
          EXPECT_EQ(column(r, "df").find_first_of(".e"), std::string::npos) << column(r, "df");
          EXPECT_TRUE(same_number(column(r, "p"), comp["p"]));
          EXPECT_EQ(column(r, "method"), comp["method"]);
          EXPECT_TRUE(same_number(column(r, "signed"), comp["signed"]));
          EXPECT_TRUE(same_number(column(r, "lor"), comp["lor"]));
          EXPECT_EQ(column(r, "note"), comp["note"]);
        }
        // Statistics rows come after all component rows of the same test; their occasion and
        // method columns are empty and statistic_name and label come from the JSON.
        for (const json& s : test["statistics"]) {
          for (const char* key : {"value", "p", "df"}) {
            if (s[key].is_number()) {
              EXPECT_TRUE(printed(listing, s[key].get<double>())) << s["name"] << " " << key << " " << s[key];
            }
          }
          // df may be null for a statistic; it is only checked for being an integer when it is a
          // number.
          if (s["df"].is_number()) {
            EXPECT_TRUE(s["df"].is_number_integer()) << s["name"] << " " << s["df"];
          }
          ASSERT_LT(row, rows.size());
          const auto& r = rows[row++];
          same_test(r);
          EXPECT_EQ(column(r, "occasion"), "");
          EXPECT_EQ(column(r, "statistic_name"), s["name"]);
          EXPECT_EQ(column(r, "label"), s["label"]);
          EXPECT_TRUE(same_number(column(r, "statistic"), s["value"]));
          EXPECT_TRUE(same_number(column(r, "df"), s["df"]));
          EXPECT_TRUE(same_number(column(r, "p"), s["p"]));
          EXPECT_EQ(column(r, "method"), "");
          EXPECT_EQ(column(r, "note"), "");
        }
        // Fits produce no CSV rows; only their rank is checked, which must be an integer.
        for (const json& f : test["fits"]) {
          EXPECT_TRUE(f["rank"].is_number_integer()) << f["model"] << " rank " << f["rank"];
        }
      }
    }
    // Every CSV row must have been used, so an extra row the JSON does not account for fails.
    EXPECT_EQ(row, rows.size());
  }
}

// Every component carries the table it was tested on: the counts, their expected values
// (which add up to the same total) and, for a chi-square test, the statistic that those
// two give. Pooled components say what was merged.
TEST(CliFormats, ComponentsCarryTheTablesTheirStatisticsComeFrom) {
  // Only the commands that report contingency tables are run, each with the command set for
  // single-site or multisite data.
  const std::map<std::string, std::vector<std::string>> runs = {
      {"dipper", {"test3sr", "test3sm", "test2ct", "test2cl"}},
      {"capsid", {"test3sr", "test3sm", "test2ct", "test2cl"}},
      {"chase", {"test3sr", "test3sm", "test2ct", "test2cl"}},
      {"geese", {"test3g", "test-wbwa", "testm"}},
      {"titis", {"test3g", "test-wbwa", "testm"}}};
  std::map<std::string, int> checked;  // method -> components whose statistic was recomputed
  // Counts the components marked pooled or pooled-exact, whether or not their statistic can be
  // recomputed below.
  int pooled = 0;
  for (const auto& [name, commands] : runs) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = {"--quiet", "--format", "json", test::example(name + ".inp").string()};
    args.insert(args.end(), commands.begin(), commands.end());
    const CliRun run = run_cli(args);
    ASSERT_EQ(run.status, k_exit_ok) << run.err;
    const json doc = json::parse(run.out);
    for (const json& result : doc["commands"]) {
      for (const json& test : result["tests"]) {
        for (const json& comp : test["components"]) {
          SCOPED_TRACE(test["test"].get<std::string>() + " occasion " + comp["occasion"].dump() + " site " +
                       comp["site"].dump());
          const std::string method = comp["method"];
          const std::string note = comp["note"];
          const bool is_pooled = method == "pooled" || method == "pooled-exact";
          // A component is pooled exactly when it is computable and its note starts with "pooled:
          // ".
          EXPECT_EQ(is_pooled, method != "not-computable" && note.rfind("pooled: ", 0) == 0) << note;
          pooled += is_pooled ? 1 : 0;
          // A not-computable component has no table to check; it must give its reason in the note.
          if (method == "not-computable") {
            EXPECT_FALSE(note.empty());
            continue;
          }
          const json& O = comp["observed"];
          const json& E = comp["expected"];
          // O must have at least one row before O[0] is read for the column count.
          ASSERT_FALSE(O.empty());
          ASSERT_EQ(E.size(), O.size());
          // Every row and column is named; merged ones carry the names of what they hold.
          ASSERT_EQ(comp["rows"].size(), O.size());
          ASSERT_EQ(comp["columns"].size(), O[0].size());
          if (is_pooled) {
            bool merged_name = false;
            for (const char* axis : {"rows", "columns"}) {
              for (const json& label : comp[axis]) {
                const std::string text = label;
                // A merged label either joins names with " + " or starts with "occasions "; at
                // least one label on either axis must look like this.
                merged_name = merged_name || text.find(" + ") != std::string::npos || text.rfind("occasions ", 0) == 0;
              }
            }
            EXPECT_TRUE(merged_name) << comp["rows"] << comp["columns"];
          }
          // Pearson's statistic is the sum of (o - e)^2 / e over cells with e > 0; for example o =
          // 5, e = 4 adds 0.25. A cell with e = 0 must also have o = 0, so it adds nothing.
          double total_o = 0, total_e = 0, pearson = 0;
          for (size_t i = 0; i < O.size(); ++i) {
            ASSERT_EQ(E[i].size(), O[i].size());
            for (size_t j = 0; j < O[i].size(); ++j) {
              const double o = O[i][j], e = E[i][j];
              total_o += o;
              total_e += e;
              if (e > 0) {
                pearson += (o - e) * (o - e) / e;
              } else {
                EXPECT_EQ(o, 0.0);
              }
            }
          }
          // The tolerance is relative to the observed total; if that total is 0, the expected
          // total must be exactly 0.
          EXPECT_NEAR(total_e, total_o, 1e-9 * total_o);
          // Exact tests report the chi-square equivalent of their p-value instead.
          if (method == "asymptotic" || method == "pooled") {
            // The tolerance 1e-8 * (1 + pearson) acts as an absolute bound near zero and a
            // relative one for large statistics.
            EXPECT_NEAR(pearson, comp["statistic"].get<double>(), 1e-8 * (1 + pearson));
            ++checked[method];
          }
        }
      }
    }
  }
  // These checks make sure the recomputation was not vacuous: at least one asymptotic and one
  // pooled asymptotic component were checked.
  EXPECT_GT(checked["asymptotic"], 0);
  EXPECT_GT(checked["pooled"], 0);
  EXPECT_GT(pooled, checked["pooled"]);  // some pooled tables were tested exactly
}

TEST(CliFormats, ChatGivesTheGlobalTestOverDf) {
  // One run of chat on dipper; commands[0] is its only result, and tests[0] is group 1.
  const CliRun dipper = run_cli({"--quiet", "--format", "json", test::example("dipper.inp").string(), "chat"});
  const json d = json::parse(dipper.out);
  const json& group1 = d["commands"][0]["tests"][0];
  ASSERT_EQ(group1["group"], 1);
  std::map<std::string, json> s;
  // Statistics are indexed by name; if a name appears twice, the later entry replaces the earlier
  // one.
  for (const auto& st : group1["statistics"]) s[st["name"]] = st;
  // The global test of the males, 11.0621 on 9 df.
  EXPECT_NEAR(s["chi2"]["value"].get<double>(), 11.0621, 5e-5);
  EXPECT_EQ(s["chi2"]["df"], 9);
  // c-hat is chi2 over df: 11.0621 / 9 ≈ 1.22912.
  EXPECT_NEAR(s["c-hat"]["value"].get<double>(), 11.0621 / 9, 1e-5);
  EXPECT_EQ(group1["groups"], json::array({1}));
  // The sum over both groups says so, with the figures of both (not group 1's).
  const json& total = d["commands"][0]["tests"][2];
  ASSERT_EQ(total["group"], 0);
  EXPECT_EQ(total["groups"], json::array({1, 2}));
  EXPECT_EQ(total["all_groups"], true);
  EXPECT_EQ(total["group_label"], "all groups");
  EXPECT_EQ(total["reading"]["code"], "no-lack-of-fit");
  // Over both groups the total is 21.3376 on 21 df, so c-hat ≈ 1.01608, and the same value is the
  // one used.
  EXPECT_NEAR(total["reading"]["c-hat"].get<double>(), 21.3376 / 21, 1e-5);
  EXPECT_NEAR(total["reading"]["c-hat-used"].get<double>(), 21.3376 / 21, 1e-5);

  const CliRun geese = run_cli({"--quiet", "--format", "json", test::example("geese.inp").string(), "chat"});
  const json g = json::parse(geese.out);
  std::map<std::string, json> gs;
  for (const auto& st : g["commands"][0]["tests"][0]["statistics"]) gs[st["name"]] = st;
  // Test3G + Test M over their df.
  EXPECT_NEAR(gs["c-hat-jmv"]["value"].get<double>(), (749.269 + 83.254) / 144, 1e-5);
  EXPECT_EQ(gs["c-hat-jmv"]["df"], 144);
  // The same reading keys as single-site data.
  const json& geese_reading = g["commands"][0]["tests"][0]["reading"];
  for (const char* key : {"code", "c-hat", "c-hat-used", "c-hat-model", "model", "text"}) {
    EXPECT_TRUE(geese_reading.contains(key)) << key;
  }
  // The c-hat that is used is never below 1 here.
  EXPECT_GE(geese_reading["c-hat-used"].get<double>(), 1.0);
}

TEST(CliFormats, RefusalsStayOnStandardErrorWithTheirStatus) {
  // test3sr is refused on multisite data. With CSV the run still writes the header row, with its
  // CRLF, to standard output, while the error goes to standard error with the error-box status.
  const CliRun r = run_cli({"--format", "csv", test::example("geese.inp").string(), "test3sr"});
  EXPECT_EQ(r.status, k_exit_error_box);
  EXPECT_NE(r.err.find("TALLIX ERROR: "), std::string::npos);
  EXPECT_EQ(r.out,
            "command,data_file,test,group,group_name,groups,occasion,site,statistic_name,label,statistic,df,p,method,"
            "signed,lor,note,reading,c-hat,c-hat-used\r\n");
  // An unknown format name is a usage error.
  EXPECT_EQ(run_cli({"--format", "xml", test::example("geese.inp").string()}).status, k_exit_usage);
}

// R_i of the m-array: the animals released at each occasion, counted here from the file
// (the example files have no losses on capture, so every animal caught is released).
TEST(CliFormats, MArrayCarriesTheReleases) {
  // For each file the releases are counted straight from the .inp histories and compared with the
  // "releases" the m-array command reports.
  for (const std::string name : {"dipper", "geese"}) {
    SCOPED_TRACE(name);
    const CliRun run = run_cli({"--quiet", "--format", "json", test::example(name + ".inp").string(), "m-array"});
    ASSERT_EQ(run.status, k_exit_ok) << run.err;
    const json doc = json::parse(run.out);
    // K is the number of occasions and sites the number of sites, both as reported in the JSON.
    const int K = doc["data"]["occasions"], sites = doc["data"]["sites"];
    std::ifstream in(test::example(name + ".inp"));
    std::string line;
    std::map<int, std::vector<std::vector<double>>> released;  // group -> site -> occasion
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string ch;
      // A line is taken as a history only if its first word has exactly K characters, all digits;
      // every other line is skipped.
      if (!(words >> ch) || ch.size() != static_cast<size_t>(K) ||
          ch.find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      double count = 0;
      // Each number after the history is the count for the next group, in column order: the first
      // is group 1, the second group 2, and so on. Reading stops at the first word that is not a
      // number.
      for (int group = 1; words >> count; ++group) {
        auto& by_site = released[group];
        // resize only grows the table, to sites rows of K - 1 zero occasions, so counts already
        // added to a group are kept.
        by_site.resize(static_cast<size_t>(sites), std::vector<double>(static_cast<size_t>(K - 1)));
        // The last occasion is left out, since releases are counted only for occasions 0 to K - 2.
        for (int i = 0; i + 1 < K; ++i) {
          if (ch[static_cast<size_t>(i)] != '0') {
            // A digit d other than '0' means caught at site d, so it goes to row d - 1. For
            // example, history "1210" with count 2 adds 2 to site 1 at occasion 0, site 2 at
            // occasion 1 and site 1 at occasion 2.
            by_site[static_cast<size_t>(ch[static_cast<size_t>(i)] - '1')][static_cast<size_t>(i)] += count;
          }
        }
      }
    }
    const json& tests = doc["commands"][0]["tests"];
    // There is one test per group that had counts in the file.
    ASSERT_EQ(tests.size(), released.size());
    for (const json& t : tests) {
      const auto& expected = released[t["group"].get<int>()];
      ASSERT_EQ(t["releases"].size(), expected.size());
      for (size_t a = 0; a < expected.size(); ++a) {
        EXPECT_EQ(t["releases"][a].get<std::vector<double>>(), expected[a])
            << "group " << t["group"] << " site " << a + 1;
        // Each row of the m-array counts some of the animals released: never more.
        for (size_t i = 0; i < expected[a].size(); ++i) {
          double next = 0;
          // Summing row i of site a's m-array gives the recaptures of that release, which cannot
          // exceed the animals released.
          for (const json& v : t["marray"][a][i]) next += v.get<double>();
          EXPECT_LE(next, expected[a][i]);
        }
      }
    }
  }
}

// A run that fails still gives a JSON document: the results so far, and an "error" object
// with the exit status the run ends with.
TEST(CliFormats, FailedRunsGiveAJsonErrorDocument) {
  const std::string dipper = test::example("dipper.inp").string();
  const std::string geese = test::example("geese.inp").string();
  // One failing run: its arguments, the expected exit status, the error kind and message, and how
  // many command results the document still holds.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string kind;
    std::string message;
    size_t commands;  // results in the document
  };
  // The unknown option appears both after and before --format, so the JSON error document is
  // produced whichever of the two is read first.
  const std::vector<Case> cases = {
      {{"--format", "json", "--bogus", dipper}, k_exit_usage, "usage", "unknown option --bogus", 0},
      {{"--bogus", "--format=json", dipper}, k_exit_usage, "usage", "unknown option --bogus", 0},
      {{"--format", "json", dipper, "test3sr", "no-such-command"},
       k_exit_usage,
       "usage",
       "unknown command 'no-such-command'",
       0},
      {{"--format", "json", "--script", "/nonexistent/script.txt"},
       k_exit_usage,
       "usage",
       "cannot read /nonexistent/script.txt",
       0},
      {{"--format", "json", "--script", "-"},
       k_exit_usage,
       "usage",
       "line 3: select takes one group number or 'all'",
       1},
      {{"--format", "json", "/nonexistent/data.inp", "test3sr"},
       k_exit_error_box,
       "data",
       "no history was read from /nonexistent/data.inp",
       0},
      {{"--format", "json", geese, "test3sr"},
       k_exit_error_box,
       "command",
       " You can not make TEST3.SR in multi-site format or if number of occasion <3",
       0},
  };
  // The script opens the data and runs test3sr; its third line is refused, so test2ct never runs.
  for (const Case& c : cases) {
    // The trace uses the last argument, which is enough to tell the cases apart.
    SCOPED_TRACE(c.args.back());
    // A last argument of "-" makes --script read from standard input, so only that case is given
    // the script text.
    const bool reads_script = c.args.back() == "-";
    const CliRun run = run_cli(c.args, reads_script ? "open-mark " + dipper + " 0\ntest3sr\nselect\ntest2ct\n" : "");
    EXPECT_EQ(run.status, c.status) << run.err;
    const json doc = json::parse(run.out);
    // Even a failed run's document names its schema, and exit_status repeats the process's exit
    // status.
    EXPECT_EQ(doc["schema"], "tallix-results");
    ASSERT_TRUE(doc.contains("error")) << run.out;
    EXPECT_EQ(doc["error"]["kind"], c.kind);
    EXPECT_EQ(doc["error"]["message"], c.message);
    EXPECT_EQ(doc["error"]["exit_status"], c.status);
    EXPECT_EQ(doc["commands"].size(), c.commands);
  }
  // A run that succeeds has no "error".
  const json ok = json::parse(run_cli({"--quiet", "--format", "json", dipper, "test3sr"}).out);
  EXPECT_FALSE(ok.contains("error"));
}

}  // namespace
}  // namespace tallix::cli
