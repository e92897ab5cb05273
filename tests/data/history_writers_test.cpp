// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history_writers.hpp"

#include <gtest/gtest.h>

#include <random>

#include "data/mark.hpp"
#include "data/verdane.hpp"
#include "test_util.hpp"

namespace tallix::data {
namespace {

// The example data set of the Verdane format description: 5 occasions, 2 groups.
struct Example {
  HistoryMatrix X = test::hist({{1, 1, 0, 1, 0}, {1, 0, 0, 0, 0}, {0, 1, 1, 0, 0}});
  CountMatrix effX = test::counts({{12, 7}, {30, 25}, {-2, -1}});
};

TEST(VerdaneText, HeaderDollarLinesAndABlankAfterEveryValue) {
  const Example e;
  // Written by hand from the layout: "N K+g", "$", "$", values each followed by a blank, LF.
  EXPECT_EQ(verdane_text(e.X, e.effX),
            "3 7\n$\n$\n"
            "1 1 0 1 0 12 7 \n"
            "1 0 0 0 0 30 25 \n"
            "0 1 1 0 0 -2 -1 \n");
}

TEST(MarkText, DigitsTwoBlanksCountsAndSemicolonWithCrLf) {
  const Example e;
  auto text = mark_text(e.X, e.effX);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "11010  12 7 ;\r\n"
            "10000  30 25 ;\r\n"
            "01100  -2 -1 ;\r\n");
}

TEST(ReleaseText, MatchesTheWorkedExampleOfTheFormat) {
  const HistoryMatrix X = test::hist({{0, 1, 1, 0}, {1, 0, 0, 1}});
  const CountMatrix effX = test::counts({{12, 7}, {3, 0}});
  auto text = release_text(2, X, effX);
  ASSERT_TRUE(text.ok());
  // The seven lines of the RELEASE example, one blank between history and counts.
  EXPECT_EQ(*text,
            "PROC TITLE FICHIER RELEASE;\r\n"
            "PROC CHMATRIX OCCASIONS=4 GROUPS=2;\r\n"
            "0110 12 7 ;\r\n"
            "1001 3 0 ;\r\n"
            "GLABEL(1)=GROUP1;\r\n"
            "GLABEL(2)=GROUP2;\r\n"
            "PROC STOP;\r\n");
}

TEST(OneDigitFormats, SiteNineIsWrittenAndSiteTenIsRefused) {
  HistoryMatrix X = test::hist({{9, 0, 3}});
  const CountMatrix effX = CountMatrix::Constant(1, 1, 4);
  EXPECT_EQ(*mark_text(X, effX), "903  4 ;\r\n");
  EXPECT_EQ(*release_text(1, X, effX),
            "PROC TITLE FICHIER RELEASE;\r\nPROC CHMATRIX OCCASIONS=3 GROUPS=1;\r\n903 4 ;\r\n"
            "GLABEL(1)=GROUP1;\r\nPROC STOP;\r\n");
  X(0, 1) = 10;
  auto mark = mark_text(X, effX);
  ASSERT_FALSE(mark.ok());
  EXPECT_EQ(mark.error(), " MARK format needs site numbers below 10.");
  auto release = release_text(1, X, effX);
  ASSERT_FALSE(release.ok());
  EXPECT_EQ(release.error(), " RELEASE format needs site numbers below 10.");
}

TEST(MarkText, StatesReadAsLettersGoBackAsLetters) {
  // A file with L, M and S reads as sites 1..3 and writes back the same histories.
  const std::string file = "LM0S  3 ;\r\n0SS0  -2 ;\r\nM00L  1 ;\r\n";
  const auto read = parse_mark(file);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*mark_text(read->X, read->counts, read->letters), file);

  // All 26 letters, sites 1..26: beyond the digits, still one character per occasion.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  HistoryMatrix X(26, 2);
  for (Index i = 0; i < 26; ++i) {
    X(i, 0) = static_cast<int>(i + 1);
    X(i, 1) = static_cast<int>(i % 2 == 0 ? 0 : 26 - i);
  }
  const CountMatrix effX = CountMatrix::Ones(26, 1);
  const auto text = mark_text(X, effX, alphabet);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text->substr(0, 20), "A0  1 ;\r\nBY  1 ;\r\nC0");
  const auto back = parse_mark(*text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->X, X);
  EXPECT_EQ(back->letters, alphabet);

  // A site without a letter (none of the data written as letters) follows the digit rule.
  EXPECT_EQ(*mark_text(test::hist({{1, 3}}), CountMatrix::Ones(1, 1), "AB"), "13  1 ;\r\n");
  EXPECT_EQ(mark_text(X, effX, "AB").error(), " MARK format needs site numbers below 10.");
}

TEST(WriteFiles, WriteTheTextAndLeaveAnOlderFileWhenRefusedOrFailing) {
  const Example e;
  test::TempDir dir;
  EXPECT_TRUE(w_verdane(dir / "a.rh", e.X, e.effX).ok());
  EXPECT_EQ(test::read_bytes(dir / "a.rh"), verdane_text(e.X, e.effX));
  EXPECT_TRUE(w_mark(dir / "a.inp", e.X, e.effX).ok());
  EXPECT_EQ(test::read_bytes(dir / "a.inp"), *mark_text(e.X, e.effX));

  HistoryMatrix wide = e.X;
  wide(0, 0) = 12;
  test::write_bytes(dir / "old.inp", "older file");
  Status refused = w_mark(dir / "old.inp", wide, e.effX);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), " MARK format needs site numbers below 10.");
  EXPECT_EQ(test::read_bytes(dir / "old.inp"), "older file");

  Status failed = w_release(dir / "missing" / "a.rel", 2, e.X, e.effX);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("missing"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(RoundTrip, VerdaneAndMarkFilesReadBackAsWritten) {
  // Sites 0 to 9 and signed counts in three groups; the Verdane reader is given the true
  // number of occasions, as the user confirms it.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> site(0, 9), count(-20, 40);
  HistoryMatrix X(300, 6);
  CountMatrix effX(300, 3);
  for (Index i = 0; i < X.rows(); ++i) {
    for (Index t = 0; t < X.cols(); ++t) X(i, t) = site(rng) % 3 == 0 ? site(rng) : 0;
    for (Index l = 0; l < effX.cols(); ++l) effX(i, l) = count(rng);
  }
  auto verdane = parse_verdane(verdane_text(X, effX));
  ASSERT_TRUE(verdane.ok()) << verdane.error();
  auto split = split_verdane(*verdane, X.cols());
  ASSERT_TRUE(split.ok()) << split.error();
  EXPECT_EQ(split->X, X);
  EXPECT_EQ(split->effX, effX);

  auto mark = parse_mark(*mark_text(X, effX));
  ASSERT_TRUE(mark.ok()) << mark.error();
  auto counts = mark_group_counts(*mark, 0);
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(mark->X, X);
  EXPECT_EQ(*counts, effX);
}

TEST(HistoryWriters, CountsBeyondTheWholeNumbersOfADoubleAreWrittenBackAsRead) {
  // 2^53 + 1 and the 64-bit extremes: a count read is the count written, digit for digit.
  const std::string verdane = "2 4\n$\n$\n1 0 9007199254740993 -9223372036854775807 \n"
                              "0 1 9223372036854775807 -9007199254740993 \n";
  const auto table = parse_verdane(verdane);
  ASSERT_TRUE(table.ok()) << table.error();
  const auto split = split_verdane(*table, 2);
  ASSERT_TRUE(split.ok()) << split.error();
  EXPECT_EQ(verdane_text(split->X, split->effX), verdane);

  const std::string mark = "10  9007199254740993 -9223372036854775807 ;\r\n"
                           "01  9223372036854775807 -9007199254740993 ;\r\n";
  const auto file = parse_mark(mark);
  ASSERT_TRUE(file.ok()) << file.error();
  const auto counts = mark_group_counts(*file, 0);
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(*mark_text(file->X, *counts), mark);
}

}  // namespace
}  // namespace tallix::data
