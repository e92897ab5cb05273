// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/mark.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.hpp"

namespace tallix::data {
namespace {

MarkFile parsed(const std::string& text) {
  auto f = parse_mark(text);
  EXPECT_TRUE(f.ok()) << f.error();
  return f.ok() ? *f : MarkFile{};
}

TEST(ReadMark, ReadsTheExampleDataSets) {
  // Expected figures from examples/README (lines, occasions, sites, animals per group,
  // animals removed on capture).
  struct Case {
    const char* file;
    Index n, K, g0;
    int nsite;
    std::vector<double> animals;  // sum of |count| per group, where the README gives it
    Index negative_counts;
  };
  const std::vector<Case> cases = {
      {"dipper.inp", 294, 7, 2, 1, {141, 153}, 0}, {"geese.inp", 623, 6, 1, 3, {21435}, 0},
      {"chase.inp", 387, 8, 2, 1, {}, 72},         {"capsid.inp", 252, 13, 1, 1, {1189}, 7},
      {"titis.inp", 1013, 7, 1, 2, {1013}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto f = read_mark(test::example(c.file));
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(f->n(), c.n);
    EXPECT_EQ(f->K(), c.K);
    EXPECT_EQ(f->g0, c.g0);
    EXPECT_EQ(f->X.maxCoeff(), c.nsite);
    EXPECT_EQ(f->X.minCoeff(), 0);
    const auto counts = mark_group_counts(*f, 0);
    ASSERT_TRUE(counts.ok()) << counts.error();
    for (std::size_t j = 0; j < c.animals.size(); ++j) {
      EXPECT_EQ(counts->col(static_cast<Index>(j)).cwiseAbs().sum(), c.animals[j]);
    }
    // chase: one fish per line; capsid: 7 animals removed, as single-animal lines.
    EXPECT_EQ((counts->array() < 0).count(), c.negative_counts);

    const VerifyReport r = verify_mark(test::example(c.file));
    EXPECT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r.warnings.empty());
  }
}

// Comments (one over three lines, one holding ";"), leading blanks, tabs, text after the
// ";", and lines that are not history lines.
const std::string k_layout =
    "/* two groups,\n"                       // 1
    "   no covariate */\n"                   // 2
    "  0110  12 7 ;\n"                       // 3
    "1001 3 -1 ; 0101 /* split */ 2\n"       // 4: a second statement begins
    "  2 ;\n"                                // 5: and ends here
    "0011\t1 0;  /* note ; 1111 9 9 ; */\n"  // 6
    "/* a comment over\n"                    // 7
    "   three lines; 1111 1 1 ;\n"           // 8
    "*/ 1100 0 2 ;;\n";                      // 9

TEST(ReadMark, ReadsStatementsAroundComments) {
  const HistoryMatrix X = test::hist({{0, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0}});
  const CountMatrix counts = test::counts({{12, 7}, {3, -1}, {2, 2}, {1, 0}, {0, 2}});

  std::string crlf;
  for (char c : k_layout) {
    crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  }
  for (const std::string& text : {k_layout, crlf}) {
    SCOPED_TRACE(text == crlf ? "CR LF" : "LF");
    const MarkFile f = parsed(text);
    EXPECT_EQ(f.X, X);
    EXPECT_EQ(f.counts, counts);
    EXPECT_EQ(f.line_of_row.all(), (std::vector<Index>{3, 4, 4, 6, 9}));

    // Comments are not incomplete lines: Verify has nothing to say.
    const VerifyReport r = verify_mark_text(text);
    EXPECT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
  }
}

// A statement runs to its ";": Open and Verify read or refuse each of these alike.
TEST(ReadMark, StatementGrammarOpenAndVerifyAgree) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> histories;  // read: the histories in order
    std::string message;                 // refused: the message of both
  };
  const std::string blanks =
      "the occasions of the history are separated by blanks: write them side by side, as 0110, then the counts "
      "after a blank";
  const std::vector<Case> cases = {
      {"two statements on a line", "1111110 1 0; 1100000 0 1;\n", {"1111110", "1100000"}, ""},
      {"one statement over two lines", "1111110\n  1 0;\n1100000 0\n1;\n", {"1111110", "1100000"}, ""},
      {"comment inside a statement", "1111110 /* male */ 1 0;/**/1100000 0 1 ;", {"1111110", "1100000"}, ""},
      {"empty statements", ";\n1111110 1 0;;\n", {"1111110"}, ""},
      {"blanks between occasions", "1 1 1 1 1 1 0 1;\n", {}, " Error on the line :1, " + blanks},
      {"blanks between occasions later",
       "1111110 1;\n/* x */\n1 1 0 0 0 0 0 1;\n",
       {},
       " Error on the line :3, " + blanks},
      {"commas between occasions",
       "1,1,0,1 2;\n",
       {},
       " Error on the line :1, the occasions of the history are separated by commas: write them side by side, as "
       "0110, then the counts after a blank"},
      {"commas between values",
       "0110 1;\n0110,1,2;\n",
       {},
       " Error on the line :2, the values are separated by commas: a MARK statement separates them with blanks"},
      {"text before a history",
       "0110 1;\nsecond year\n0011 2;\n",
       {},
       " Error on the line :2, 'second' is not a capture history"},
      {"no ';' after the last statement",
       "0110 1;\n0011 2\n\n",
       {},
       " Error on the line :2, the statement that begins on this line has no ';' at its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = parse_mark(c.text);
    const VerifyReport r = verify_mark_text(c.text);
    if (c.message.empty()) {
      ASSERT_TRUE(f.ok()) << f.error();
      EXPECT_EQ(f->X, test::histories(c.histories));
      EXPECT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r.warnings, std::vector<std::string>{});
    } else {
      ASSERT_FALSE(f.ok());
      EXPECT_EQ(f.error(), c.message);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.message);
    }
  }
}

// A statement written the plain way ("0110 12 7;") is read on a quick path; one behind a
// comment is read word by word. Both give the same histories, values, lines and messages,
// for plain statements and for those that only nearly are.
TEST(ReadMark, PlainStatementsReadAsWordByWord) {
  const std::vector<std::string> statements = {
      "0110 12 7;",
      "0110\t3   -4 ;",
      "0110 007 -0;",
      "0110 999999999999999999 -999999999999999999;",
      "0110 1234567890123456789 1;",
      "0110 9223372036854775808 1;",
      "0110 +5 1;",
      "0110 5 1.5;",
      "0110 5 1e3;",
      "0110 1 2 3;",
      "0110 1;",
      "01101 1 2;",
      "011 1 2;",
      "0110 1 2",
      "0110 1/**/ 2;",
      "0110 1 2/* x */;",
      "0110 1\n2;",
      "0A10 1 2;",
      "0.10 1 2;",
      "0110 1,2;",
      "0110 - 2;",
      "0110 -- 2;",
      "0110 1 2x;",
      "0110 1 2;x",
      "0110 1 2;0011 3 4;",
      "0110 -9223372036854775808 1;",
  };
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    const std::string quick = "0000 0 0;\n" + statement + "\n0101 1 1;\n";
    const std::string by_word = "0000 0 0;\n/**/" + statement + "\n0101 1 1;\n";
    const auto a = parse_mark(quick);
    const auto b = parse_mark(by_word);
    ASSERT_EQ(a.ok(), b.ok());
    if (a.ok()) {
      EXPECT_EQ(a->X, b->X);
      EXPECT_EQ(a->counts, b->counts);
      EXPECT_EQ(a->line_of_row.all(), b->line_of_row.all());
      EXPECT_EQ(a->not_a_count_reason, b->not_a_count_reason);
      for (Index i = 0; i < a->n(); ++i) {
        for (Index j = 0; j < a->g0; ++j) {
          EXPECT_EQ(a->value_text(i, j), b->value_text(i, j));
        }
      }
    } else {
      EXPECT_EQ(a.error(), b.error());
    }
    const VerifyReport r = verify_mark_text(quick);
    const VerifyReport w = verify_mark_text(by_word);
    ASSERT_EQ(r.ok(), w.ok());
    if (!r.ok()) {
      EXPECT_EQ(r.error(), w.error());
    }
    EXPECT_EQ(r.warnings, w.warnings);
  }
}

TEST(ReadMark, GlabelCommentsNameTheGroups) {
  const MarkFile f =
      parsed("/* Dipper\n glabel(2) = females;\n GLABEL(1)=males */\n1111110 1 0;\n/* glabel(x)=no; glabel(3= no */\n");
  EXPECT_EQ(f.group_labels, (std::vector<std::string>{"males", "females"}));
  EXPECT_TRUE(parsed("0110 1;\n").group_labels.empty());
}

TEST(MarkGroupCounts, DropsTheCovariateColumnsAndWantsWholeGroupCounts) {
  const MarkFile f = parsed("101 2 0 0.5 ;\n011 0 -1 1e2;\n");
  ASSERT_EQ(f.g0, 3);

  // One covariate on three values keeps two groups.
  const auto two = mark_group_counts(f, 1);
  ASSERT_TRUE(two.ok()) << two.error();
  const CountMatrix expected = test::counts({{2, 0}, {0, -1}});
  EXPECT_EQ(*two, expected);
  EXPECT_EQ(mark_group_counts(f, 2)->cols(), 1);

  struct Case {
    Index covariates;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, " Error on the line :1, the count 0.5 of group 3 is not a whole number"},
      {3, " The number of covariates must be between 0 and 2"},
      {-1, " The number of covariates must be between 0 and 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.covariates);
    const auto r = mark_group_counts(f, c.covariates);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_EQ(mark_group_counts(parsed("1 1 1e16 ;\n"), 0).error(),
            " Error on the line :1, the count 1e16 of group 2 is too large");
  // Written with a point, a count is only known exactly below 2^53; written as a whole
  // number, every 64-bit value but -2^63 is.
  EXPECT_EQ(mark_group_counts(parsed("1 1 9007199254740993.0 ;\n"), 0).error(),
            " Error on the line :1, the count 9007199254740993.0 of group 2 is too large");
  EXPECT_EQ(mark_group_counts(parsed("1 1 -9223372036854775808 ;\n"), 0).error(),
            " Error on the line :1, the count -9223372036854775808 of group 2 is too large");

  // Verify cannot know the answer to the covariate question: values that are not counts
  // after the first make it warn how many columns must be dropped, and pass.
  const VerifyReport r = verify_mark_text("101 2 0 0.5 ;\n011 0 -1 1e2;\n110 1 0.5 3;\n");
  EXPECT_TRUE(r.ok()) << r.error();
  // The leftmost such value, on line 3, decides.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{" The value 0.5 on the line :3 (value 2) is not a count of animals: "
                                                  "Open must be told of at least 2 covariate column(s)"}));
}

TEST(ReadMark, RefusesMalformedFilesAndVerifyStopsOnTheSameLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // read_mark, and verify_mark word for word
  };
  const std::vector<Case> cases = {
      {"empty", "", " FILE is empty"},
      {"only blanks and comments", "\n  \n/* nothing */\n", " FILE is empty"},
      {"title line first", "Dipper data\n0110 1;\n", " Error on the line :1, 'Dipper' is not a capture history"},
      {"first history with a letter", "\n01a0 1;\n", " Error on the line :2, '01a0' is not a capture history"},
      {"first line without ;", "0110 1 2\n",
       " Error on the line :1, the statement that begins on this line has no ';' at its end"},
      {"first line without count", "0110;\n", " Error on the line :1, the history is followed by no count"},
      {"count not a number", "0110 1 x ;\n", " Error on the line :1, 'x' is not a number"},
      {"count out of range", "0110 1e999 ;\n", " Error on the line :1, '1e999' is out of range"},
      {"letter in a later history", "0110 1;\n01x0 1;\n",
       " Error on the line :2, 'x' in the history is not a digit, a capital letter or '.'"},
      {"NUL in a later history",
       std::string("0110 1;\n01\0"
                   "0 1;\n",
                   16),
       " The file is not a text file: it holds a NUL byte on line 2"},
      // The first value is a group count whatever the answer to the covariate question.
      {"count of group 1 not whole", "0110 1 0.5;\n1000 1.5 2;\n",
       " Error on the line :2, the count 1.5 of group 1 is not a whole number"},
      {"count of group 1 too large", "0110 1e16;\n",
       " Error on the line :1, the count 1e16 of group 1 is too large"},
      {"shorter history", "0110 1;\n011 1;\n",
       " Error on the line :2, the history has 3 digits where the first history line has 4"},
      // One character more than the first line: its counts would be shifted.
      {"longer history", "0110 1 2;\n01101 1;\n",
       " Error on the line :2, the history has more digits than the first history line (4)"},
      {"no blank after the history", "0110 1;\n0110x 1;\n",
       " Error on the line :2, 'x' in the history is not a digit, a capital letter or '.'"},
      {"too few counts", "0110 1 2;\n\n1000 1;\n",
       " Error on the line :3, 1 value after the history where the first history line has 2"},
      {"no count", "0110 1;\n1000;\n",
       " Error on the line :2, 0 values after the history where the first history line has 1"},
      {"comment never closed", "0110 1;\n/* open\n1000 1;\n",
       " Error on the line :2, the comment opened on this line is never closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = parse_mark(c.text);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error(), c.message);
    const VerifyReport r = verify_mark_text(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(ReadMark, LettersAreStatesNumberedAlphabetically) {
  // L, M and S occur: they are sites 1, 2 and 3, not 12, 13 and 19; 0 is "not caught"
  // beside letters as beside digits.
  const MarkFile f = parsed("/* three states */\nLM0S 3 ;\n0SS0 2 ;\nM00L 1 ;\n");
  EXPECT_EQ(f.letters, "LMS");
  const HistoryMatrix X = test::hist({{1, 2, 0, 3}, {0, 3, 3, 0}, {2, 0, 0, 1}});
  EXPECT_EQ(f.X, X);
  EXPECT_EQ(letters_message(f.letters), " States written as letters were read as sites: L = 1, M = 2, S = 3");
  EXPECT_TRUE(verify_mark_text("LM0S 3 ;\n0SS0 2 ;\n").ok());
  EXPECT_EQ(parsed("0110 1 ;\n").letters, "");

  // Letters and site numbers other than 0 in one file are refused on the line where
  // they meet, by Open and Verify alike.
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"0A0 1 ;\n010 1 ;\n",
       " Error on the line :2, site numbers 1-9 here and letters on line 1: a file writes its states either as digits "
       "or as letters"},
      {"010 1 ;\n\n0A0 1 ;\n",
       " Error on the line :3, letters here and site numbers 1-9 on line 1: a file writes its states either as digits "
       "or as letters"},
      {"0A2 1 ;\n",
       " Error on the line :1, letters here and site numbers 1-9 on line 1: a file writes its states "
       "either as digits or as letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_mark(c.text).error(), c.message);
    const VerifyReport r = verify_mark_text(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(ReadMark, DotsAreOccasionsNotSampled) {
  const MarkFile f = parsed(".1.0 2 ;\n11.. 1 ;\n0110 4 ;\n");
  const HistoryMatrix X = test::hist({{0, 1, 0, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}});
  EXPECT_EQ(f.X, X);
  EXPECT_EQ(f.unsampled, 4);
  EXPECT_EQ(unsampled_message(4),
            " 4 entries '.' (occasion not sampled) were read as not seen: the tests assume that every occasion was "
            "sampled");
  EXPECT_EQ(
      unsampled_message(1),
      " 1 entry '.' (occasion not sampled) was read as not seen: the tests assume that every occasion was sampled");
  EXPECT_EQ(parsed("A.B. 1 ;\n").letters, "AB");
  // Verify says what Open will warn about.
  const VerifyReport r = verify_mark_text(".1.0 2 ;\n/* note */\n");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.warnings, (std::vector<std::string>{unsampled_message(2)}));
}

TEST(ReadMark, FileEntryPointsNameTheFilesTheyCannotRead) {
  test::TempDir dir;
  const auto missing = dir / "none.inp";
  EXPECT_EQ(read_mark(missing).error(), " Cannot open the file " + missing.string());
  EXPECT_EQ(verify_mark(missing).error(), " Cannot open the file " + missing.string());
  EXPECT_EQ(verify_mark(dir.path()).error(), " Cannot read " + dir.path().string() + ": it is not a regular file");
}

}  // namespace
}  // namespace tallix::data
