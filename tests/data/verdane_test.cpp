// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/verdane.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.hpp"

namespace tallix::data {
namespace {

// The three-history, five-occasion, two-group file used throughout: columns 7 and 6 hold
// negatives and column 5 holds zeros, so 5 occasions are inferred.
const std::string k_example =
    "3 7\n"
    "$\n"
    "$\n"
    "1 1 0 1 0 12 7 \n"
    "1 0 0 0 0 30 25 \n"
    "0 1 1 0 0 -2 -1 \n";

// Parses with parse_verdane and, when the text is refused, records a failure carrying the reader's
// message and returns an empty VerdaneTable. The caller's comparisons then fail instead of
// dereferencing an error.
VerdaneTable parsed(const std::string& text) {
  auto t = parse_verdane(text);
  EXPECT_TRUE(t.ok()) << t.error();
  return t.ok() ? *t : VerdaneTable{};
}

TEST(ReadVerdane, ReadsHeaderAndTableThenSplitsAtTheInferredOccasions) {
  const VerdaneTable t = parsed(k_example);
  EXPECT_EQ(t.nh, 3);
  EXPECT_EQ(t.nc, 7);
  EXPECT_EQ(t.noml, "$");
  EXPECT_EQ(t.nomc, "$");
  EXPECT_EQ(t.line_of_row, (std::vector<Index>{4, 5, 6}));
  // Columns 7 and 6 hold -1 and -2 and are passed over. Column 5 holds 0, 0, 0 and no negative, so
  // it is the rightmost qualifying column and K = 5.
  ASSERT_EQ(infer_occasions(t), 5);

  // The first 5 columns become X and the last 2 become effX, one column per group, with signs
  // kept.
  const auto s = split_verdane(t, 5);
  ASSERT_TRUE(s.ok()) << s.error();
  const HistoryMatrix X = test::hist({{1, 1, 0, 1, 0}, {1, 0, 0, 0, 0}, {0, 1, 1, 0, 0}});
  const CountMatrix effX = test::counts({{12, 7}, {30, 25}, {-2, -1}});
  EXPECT_EQ(s->X, X);
  EXPECT_EQ(s->effX, effX);
}

// With K equal to nc no column is left for counts, so effX is a 2 x 1 matrix of ones: each history
// stands for one animal in one group.
TEST(ReadVerdane, SplitWithoutCountColumnsGivesOneGroupOfOnes) {
  const auto s = split_verdane(parsed("2 3\n$\n$\n1 0 1\n0 1 1\n"), 3);
  ASSERT_TRUE(s.ok()) << s.error();
  const HistoryMatrix X = test::hist({{1, 0, 1}, {0, 1, 1}});
  EXPECT_EQ(s->X, X);
  EXPECT_EQ(s->effX, CountMatrix::Ones(2, 1));
}

TEST(ReadVerdane, InfersOccasionsFromTheRightmostColumnWithAZeroAndNoNegative) {
  struct Case {
    const char* name;
    std::string text;
    Index K;
  };
  // Trace of the first case: columns 1 and 2 hold a zero, while columns 3 (1, 1) and 4 (5, 3) hold
  // none, so K = 2. In the fourth case no column holds a zero, and K falls back to nc = 2.
  const std::vector<Case> cases = {
      // Every animal caught at occasion 3: that column has no zero, so K is one too small.
      {"last occasion without zero", "2 4\n$\n$\n1 0 1 5\n0 1 1 3\n", 2},
      // A count column holding a zero and no negative is taken for an occasion.
      {"count column with a zero", "2 4\n$\n$\n1 0 1 0\n0 1 1 2\n", 4},
      {"no count column", "2 2\n$\n$\n1 0\n0 1\n", 2},
      // No column qualifies: start from nc and let the user correct it.
      {"every column count-like", "2 2\n$\n$\n3 5\n2 7\n", 2},
      {"negative in the last column only", "2 3\n$\n$\n1 0 -1\n0 1 4\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(infer_occasions(parsed(c.text)), c.K);
  }
}

// Values are taken as a stream across lines, so wrapped rows and tabs read the same. A leading '+'
// is accepted, and values beyond nh x nc are ignored.
TEST(ReadVerdane, AcceptsCrLfWrappedRowsSignsAndAnEmptyThirdLine) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"CR LF", "2 3\r\n$\r\n$\r\n1 0 4\r\n0 1 -2\r\n"},
      // An empty line 3 passes the verifier; it must not take the table's first value.
      {"empty third line", "2 3\n$\n\n1 0 4\n0 1 -2\n"},
      {"rows wrapped over lines, tabs", "2 3\n$\n$\n1\t0\n4 0\n1 -2\n"},
      {"plus sign, values after the table", "2 3\n$ note\n$\n+1 0 +4\n0 1 -2\n7 7 7\n"},
      {"no final line feed", "2 3\n$\n$\n1 0 4\n0 1 -2"},
  };
  // Filled row by row: the rows are (1, 0, 4) and (0, 1, -2).
  IntTable expected(2, 3);
  expected << 1, 0, 4, 0, 1, -2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parsed(c.text).table, expected);
  }
}

// A header announcing no histories needs no '$' lines, because nothing more is announced. The
// "header only" case below, which announces 2 x 3 values, is refused.
TEST(ReadVerdane, ZeroHistoriesIsAnEmptyTable) {
  const VerdaneTable t = parsed("0 5\n");
  EXPECT_EQ(t.nh, 0);
  EXPECT_EQ(t.table.rows(), 0);
}

// Only parse_verdane is checked here. The verifier words its reasons differently and is tested in
// VerifyVerdane.
TEST(ReadVerdane, RefusesMalformedFilesNamingTheLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", "", " FILE is empty"},
      {"blanks only", " \n\r\n\t\n", " FILE is empty"},
      {"one header value", "3\n$\n$\n",
       " Error on the line :1, the first line must give the number of histories and the number of values per line"},
      {"header of words", "three seven\n", " Error on the line :1, 'three' is not an integer"},
      {"negative nh", "-3 7\n$\n$\n", " Error on the line :1, the number of histories is negative (-3)"},
      {"nc zero", "3 0\n$\n$\n", " Error on the line :1, the number of values per line must be at least 1 (0)"},
      {"huge nc", "1 99999999999999999999\n", " Error on the line :1, '99999999999999999999' is too large"},
      {"token not an integer", "2 3\n$\n$\n1 0 4\n0 x1 -2\n", " Error on the line :5, 'x1' is not an integer"},
      {"decimal", "2 3\n$\n$\n1 0 4.5\n0 1 -2\n", " Error on the line :4, '4.5' is not an integer"},
      {"value beyond 64 bits", "1 2\n$\n$\n1 -9223372036854775809\n",
       " Error on the line :4, '-9223372036854775809' is too large"},
      {"truncated", "2 3\n$\n$\n1 0 4\n0 1\n",
       " Error at the end of the file, 5 values found where the header announces 6 (2 histories of 3 values)"},
      {"header only", "2 3\n",
       " Error on the line :1, the header announces 2 histories of 3 values, more than the file holds"},
      // Refused from the file's length alone: nothing of that size is allocated.
      {"10^12 rows announced", "1000000000000 5\n$\n$\n1 0 1 0 1\n",
       " Error on the line :1, the header announces 1000000000000 histories of 5 values, more than the file holds"},
      {"overflowing nh x nc", "9223372036854775807 9223372036854775807\n$\n$\n1\n",
       " Error on the line :1, the header announces 9223372036854775807 histories of 9223372036854775807 values, "
       "more than the file holds"},
      {"bytes above 127 quoted safely", "1 1\n$\n$\n\xC3\xA9\n", " Error on the line :4, '\?\?' is not an integer"},
      {"binary", std::string("1 1\n$\n$\n\x01\xff", 10),
       " The file is not a text file: it holds the control byte 0x01 on line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = parse_verdane(c.text);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error(), c.message);
  }
}

TEST(SplitVerdane, RefusesValuesLaterCodeCannotHold) {
  std::string zeros;  // one history line of 10002 values
  for (int k = 0; k < 10002; ++k) {
    zeros += "0 ";
  }
  struct Case {
    const char* name;
    std::string text;
    Index K;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The user confirmed 6 occasions: the negative count column becomes an occasion.
      {"negative site", k_example, 6, " Error on the line :6, the history holds the negative value -2 at occasion 6"},
      {"site beyond int32", "2 2\n$\n$\n0 1\n2147483648 1\n", 1,
       " Error on the line :5, the value 2147483648 at occasion 1 is too large for a site number (sites run from 1 "
       "to 255)"},
      {"site beyond a byte", "2 4\n$\n$\n1 256 0 1\n0 1 1 1\n", 3,
       " Error on the line :4, the value 256 at occasion 2 is too large for a site number (sites run from 1 "
       "to 255)"},
      {"occasions no analysis can use", "1 10002\n$\n$\n" + zeros, 10001,
       " Error on the line :1, 10001 occasions are more than the 10000 any analysis can use"},
      {"count without a 64-bit magnitude", "1 2\n$\n$\n1 -9223372036854775808\n", 1,
       " Error on the line :4, the count -9223372036854775808 of group 1 is too large"},
      {"K zero", k_example, 0, " The number of occasions must be between 1 and 7"},
      {"K above nc", k_example, 8, " The number of occasions must be between 1 and 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refusal comes from split_verdane: every text here parses, and the problem only shows
    // once a K is chosen.
    const auto s = split_verdane(parsed(c.text), c.K);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), c.message);
  }
  // Counts beyond the whole numbers a double holds, and the largest site number, are
  // held exactly.
  const auto s = split_verdane(parsed("2 3\n$\n$\n255 9007199254740993 -9223372036854775807\n"
                                      "0 9223372036854775807 -9007199254740993\n"),
                               1);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->X(0, 0), 255);
  // -9223372036854775807 is -(2^63 - 1), the most negative count whose magnitude fits, unlike the
  // -2^63 refused above.
  EXPECT_EQ(s->effX, test::counts({{9007199254740993, -9223372036854775807}, {9223372036854775807, -9007199254740993}}));
}

// The verifier reports a single error and no warnings. Header problems, '$' problems and
// line-count problems each get a fixed prefix followed by the reason.
TEST(VerifyVerdane, ReportsEachProblemWordForWord) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: the file passes
  };
  // Each prefix is followed directly by the specific reason, so the expected strings are built by
  // concatenation.
  const std::string bad_size = " Error at the beginning of the file, bad size. ";
  const std::string missing = " Error at the beginning of the file, missing $. ";
  const std::string end = " End of file , number of lines is incorrect. ";
  const std::vector<Case> cases = {
      {"the example", k_example, ""},
      {"CR LF", "1 2\r\n$\r\n$\r\n1 3\r\n", ""},
      {"CR only", "1 2\r$\r$\r1 3\r", ""},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "1 2\n$\n$\n1 3\n",
       ""},
      {"line 3 holds $ somewhere", "1 2\n$\nnames $ here\n1 3\n", ""},
      {"line 3 empty", "1 2\n$\n\n1 3\n", ""},
      {"line 2 with more after $", "1 2\n$Z\n$\n1 3\n", ""},
      // The header: the reader's reason when it refuses it too.
      {"empty file", "", bad_size + "The file is empty"},
      {"three numbers", "1 2 3\n$\n$\n1 3\n", bad_size + "Line 1: more than two values"},
      {"words", "one two\n$\n$\n1 3\n", bad_size + "Line 1: 'one' is not an integer"},
      {"decimal header", "1.5 2\n$\n$\n1 3\n", bad_size + "Line 1: '1.5' is not an integer"},
      {"nc zero", "1 0\n$\n$\n\n", bad_size + "Line 1: the number of values per line must be at least 1 (0)"},
      {"more than the file holds", "9 2\n$\n$\n1 3\n",
       bad_size + "Line 1: the header announces 9 histories of 2 values, more than the file holds"},
      {"line 2 empty", "1 2\n\n$\n1 3\n", missing + "Line 2 does not begin with '$'"},
      {"line 2 begins with a blank", "1 2\n $\n$\n1 3\n", missing + "Line 2 does not begin with '$'"},
      {"line 3 letters", "1 2\n$\nabc\n1 3\n", missing + "Line 3 holds no '$'"},
      {"header alone", "1 2\n",
       bad_size + "Line 1: the header announces 1 history of 2 values, more than the file holds"},
      // History lines are counted from 1 after the header; the reason names the file line.
      {"short line", "3 2\n$\n$\n1 3\n0\n1 1\n",
       " Error on the line :2 (line 5 of the file): 1 value where the header announces 2"},
      {"long line", "2 2\n$\n$\n1 3\n1 1\n1 1 1\n",
       " Error on the line :3 (line 6 of the file): 3 values where the header announces 2"},
      {"blank line among histories", "2 2\n$\n$\n1 3\n\n1 1\n",
       " Error on the line :2 (line 5 of the file): 0 values where the header announces 2"},
      {"trailing blank line", "1 2\n$\n$\n1 3\n\n",
       " Error on the line :2 (line 5 of the file): 0 values where the header announces 2"},
      // The count Open refuses, with Open's reason.
      {"not an integer", "2 2\n$\n$\n1 3\n1 1.5\n",
       " Error on the line :2 (line 5 of the file): '1.5' is not an integer"},
      {"too few lines", "3 2\n$\n$\n10 30\n11 11\n", end + "2 history lines where the header announces 3"},
      {"too many lines", "1 2\n$\n$\n1 3\n1 1\n", end + "2 history lines where the header announces 1"},
      // Lines right, but Open refuses the table split at the occasions it proposes (3:
      // the last column holds a zero and no negative).
      {"negative site", "2 4\n$\n$\n1 -1 1 0\n0 1 1 2\n",
       " Error on the line :1 (line 4 of the file): the history holds the negative value -1 at occasion 2"},
      {"binary", std::string("1 2\n$\n$\n1\0 3\n", 11), " The file is not a text file: it holds a NUL byte on line 4"},
  };
  // Every case is also checked for an empty warning list, including those that fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VerifyReport r = verify_verdane_text(c.text);
    EXPECT_TRUE(r.warnings.empty());
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

// The file entry points read the same bytes as the text parser, so the table must equal the parsed
// example.
TEST(ReadVerdane, FileEntryPointsReadFilesAndNameTheOnesTheyCannot) {
  test::TempDir dir;
  test::write_bytes(dir / "birds.rh", k_example);
  const auto t = read_verdane(dir / "birds.rh");
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_EQ(t->table, parsed(k_example).table);
  EXPECT_TRUE(verify_verdane(dir / "birds.rh").ok());

  const auto missing = dir / "none.rh";
  EXPECT_EQ(read_verdane(missing).error(), " Cannot open the file " + missing.string());
  EXPECT_EQ(verify_verdane(missing).error(), " Cannot open the file " + missing.string());
  // A directory opens but is refused as not a regular file, a message distinct from the one for a
  // missing path.
  EXPECT_EQ(read_verdane(dir.path()).error(), " Cannot read " + dir.path().string() + ": it is not a regular file");
}

}  // namespace
}  // namespace tallix::data
