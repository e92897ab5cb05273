// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/capture_table.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace tallix::data {
namespace {

// A parse failure is reported with the parser's own message, and an empty table is returned so the
// calling test fails on its own checks rather than dereferencing an error.
TextTable table_of(const std::string& text) {
  auto t = parse_text_table(text);
  EXPECT_TRUE(t.ok()) << t.error();
  return t.ok() ? *t : TextTable{};
}

// The separator is reported as a word, judged from the header line.
TEST(TextTable, FindsTheSeparatorFromTheHeaderAndReadsQuotedFields) {
  struct Case {
    const char* name;
    std::string text;
    std::string separator;
  };
  // The same table in each form: the fields ch, freq, "a; b, \"c\"".
  const std::vector<Case> cases = {
      {"R write.csv", "\"\",\"ch\",\"freq\",\"note\"\n\"1\",\"0110\",2,\"a; b, \"\"c\"\"\"\n", "commas"},
      {"semicolons", "ch;freq;note\n0110;2;\"a; b, \"\"c\"\"\"\n", "semicolons"},
      {"tabs", "ch\tfreq\tnote\r\n\n0110\t2\ta; b, \"c\"\r\n", "tabs"},
      // R's write.table: blanks, and row names without a header field.
      {"R write.table", "\"ch\" \"freq\" \"note\"\n\"1\" \"0110\" 2 \"a; b, \"\"c\"\"\"\n", "blanks"},
  };
  // Every form must yield one row with the same three field values, including the quoted note with
  // its doubled quotes undone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextTable t = table_of(c.text);
    EXPECT_EQ(t.separator, c.separator);
    ASSERT_EQ(t.rows.size(), 1u);
    // Names are matched without regard to case, so "CH" finds "ch"; a negative result means no
    // such column, hence the check before it is used as an index.
    const Index ch = find_column(t, "CH");
    ASSERT_GE(ch, 0);
    EXPECT_EQ(t.rows[0][static_cast<std::size_t>(ch)], "0110");
    EXPECT_EQ(t.rows[0][static_cast<std::size_t>(find_column(t, "freq"))], "2");
    EXPECT_EQ(t.rows[0][static_cast<std::size_t>(find_column(t, "note"))], "a; b, \"c\"");
  }
  // A row with fewer fields than the header is refused, with its file line and the separator
  // named.
  EXPECT_EQ(parse_text_table("ch,freq\n0110,1\n0011\n").error(),
            " Error on the line :3, 1 field where the header has 2 (separated by commas)");
  EXPECT_EQ(parse_text_table("ch,freq\n\"0110,1\n").error(),
            " Error on the line :2, a quote (\") is opened and never closed");
  // A header followed only by a blank line counts as an empty file.
  EXPECT_EQ(parse_text_table("ch,freq\n\n").error(), " FILE is empty");
}

TEST(ImportHistories, ReadsHistoriesCountsAndGroupsAndRefusesWhatIsNotAHistory) {
  const TextTable t = table_of(
      "ch,freq,sex,mass\n"
      "0110,3,F,12.5\n"
      "1001,-1,M,9\n"
      "0011,2,F,11\n");
  // Only the history, count and group columns are named; "mass" is left unread and reported in the
  // notes.
  const auto d = import_histories(t, {"ch", "freq", "sex"});
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->X, test::histories({"0110", "1001", "0011"}));
  // Each group has its own count column, in the order the groups first occur: 3 goes to F (column
  // 0), -1 to M (column 1).
  EXPECT_EQ(d->effX, test::counts({{3, 0}, {0, -1}, {2, 0}}));
  EXPECT_EQ(d->group_names, (std::vector<std::string>{"F", "M"}));  // in the order they occur
  EXPECT_EQ(d->notes.back(), " Not read (individual covariates, which the tests do not use): mass.");

  // Groups that are numbers keep their order and have no names; no count column: 1 a row.
  const auto numbered = import_histories(table_of("ch group\nAB0 2\n0BA 1\n"), {"ch", "-", "group"});
  // A "-" in place of the count column means each row counts 1; group 2 lands in column 1 and
  // group 1 in column 0, so numbered groups keep their numeric order.
  ASSERT_TRUE(numbered.ok()) << numbered.error();
  EXPECT_EQ(numbered->effX, test::counts({{0, 1}, {1, 0}}));
  EXPECT_TRUE(numbered->group_names.empty());

  // Counts are kept exactly to the 64-bit limit.
  const auto exact = import_histories(table_of("ch,freq\n01,9007199254740993\n10,-9223372036854775807\n"), {});
  ASSERT_TRUE(exact.ok()) << exact.error();
  // 9007199254740993 is 2^53 + 1, beyond a double's exact whole numbers, yet it is kept exactly.
  EXPECT_EQ(exact->effX, test::counts({{9007199254740993}, {-9223372036854775807}}));
  EXPECT_EQ(numbered->letters, "AB");
  // The letters string lists the letters found, A reading as site 1 and B as site 2: "AB0" becomes
  // {1, 2, 0}.
  EXPECT_EQ(numbered->X, test::hist({{1, 2, 0}, {0, 2, 1}}));

  struct Case {
    std::string text;
    HistoryColumns columns;
    std::string message;
  };
  // Empty columns mean the default names, which the last message shows to include "ch". Both -2^63
  // and 2^63 are refused, so the accepted magnitude stops at 2^63 - 1 on either side.
  const std::vector<Case> cases = {
      {"ch,freq\n0110,1\n110,1\n",
       {},
       " Error on the line :3, the history '110' has 3 occasions where the first has 4 (a history column saved as "
       "numbers loses its leading zeros: save it as text)"},
      {"ch,freq\n0110,1\n01x0,1\n",
       {},
       " Error on the line :3, 'x' in the history is not a digit, a capital letter or '.'"},
      {"ch,freq\n0110,1.5\n", {}, " Error on the line :2, the count '1.5' is not a whole number"},
      {"ch,freq\n0110,-9223372036854775808\n",
       {},
       " Error on the line :2, the count '-9223372036854775808' is too large"},
      {"ch,freq\n0110,9223372036854775808\n",
       {},
       " Error on the line :2, the count '9223372036854775808' is too large"},
      {"ch,freq\n0A10,1\n",
       {},
       " Error on the line :2, letters and site numbers 1-9 in the histories: a table writes its states either as "
       "digits or as letters"},
      {"history,n\n0110,1\n", {}, " The table has no column 'ch' (the capture histories); its columns are: history, n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(import_histories(table_of(c.text), c.columns).error(), c.message);
  }
}

TEST(ImportRecords, OccasionsAreNumbersOrDatesThatTheStatedOccasionsCover) {
  const TextTable dated = table_of(
      "animal,date\n"
      "x,2020-05-01\n"
      "x,2020-05-20\n"  // second occasion, which runs from May 15 to June 1
      "y,2020-06-01\n"
      "y,2020-06-15\n");  // the last occasion lasts as long as the one before it
  // The fifth field lists the start dates of the occasions. May 20 falls in the second occasion,
  // so x reads "110". June 1 and June 15 both fall in the third, which is last and so lasts as
  // long as the second, giving y "001".
  const auto listed = import_records(dated, {"animal", "date", "-", "-", "2020-05-01 2020-05-15 2020-06-01"});
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->X, test::histories({"110", "001"}));
  EXPECT_EQ(listed->effX, test::counts({{1}, {1}}));

  // With occasions starting every 7 days from May 1, May 20 falls in the third week. June 1 falls
  // in the fifth (May 29 to June 5) and June 15 in the seventh (June 12 to 19). The last sighting
  // sets the count of occasions at 7.
  const auto weekly = import_records(dated, {"animal", "date", "-", "-", "2020-05-01 every 7 days"});
  ASSERT_TRUE(weekly.ok()) << weekly.error();
  EXPECT_EQ(weekly->X, test::histories({"1010000", "0000101"}));

  struct Case {
    std::string text;
    RecordColumns columns;
    std::string message;
  };
  // The cases cover a date with no stated occasions, an occasion number below 1, a date before the
  // first occasion, dates that do not increase, and one animal given two groups.
  const std::vector<Case> cases = {
      {"id,occasion\nx,2020-05-01\n",
       {},
       " Error on the line :2, the occasion '2020-05-01' is a date: give the dates of the occasions (1981-06-01 "
       "1982-06-01 ...) or the first date and an interval (1981-06-01 every 365 days)"},
      {"id,occasion\nx,0\n", {}, " Error on the line :2, the occasion '0' is not a whole number from 1"},
      {"id,occasion\nx,2020-04-30\n",
       {"id", "occasion", "-", "-", "2020-05-01 2020-05-15"},
       " Error on the line :2, the date 2020-04-30 is outside every occasion"},
      {"id,occasion\nx,2020-05-01\n",
       {"id", "occasion", "-", "-", "2020-05-15 2020-05-01"},
       " Give the occasions as their dates (1981-06-01 1982-06-01 ...) or as the first date and an interval "
       "(1981-06-01 every 365 days): the dates must increase, and '2020-05-01' does not"},
      {"id,occasion,sex\nx,1,F\nx,2,M\n",
       {"id", "occasion", "-", "sex", "-"},
       " The animal 'x' is given two groups: lines 2 and 3 of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(import_records(table_of(c.text), c.columns).error(), c.message);
  }
}

}  // namespace
}  // namespace tallix::data
