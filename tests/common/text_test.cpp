// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallix {
namespace {

// NaN and infinity are named once so the tables below can use them as plain brace-initialised
// values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Whole numbers print in full with no exponent, even 1e20, and -0.0 prints as "0"; a tiny value
// such as 1.23456e-7 switches to exponent form with five significant digits.
TEST(Num2str, WholeNumbersHaveNoDecimalsAndOthersKeepFiveSignificantDigitsOrMore) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {3, "3"},          {-2, "-2"},           {0, "0"},         {-0.0, "0"},
      {3.14159265, "3.1416"}, {0.123456, "0.12346"}, {123.456, "123.456"}, {-1.5, "-1.5"},
      {12345.678, "12345.678"}, {1e-7 * 1.23456, "1.2346e-07"}, {kNaN, "NaN"}, {kInf, "Inf"},
      {-kInf, "-Inf"},   {1e20, "100000000000000000000"},
  };
  for (const auto& c : cases) {
    // Each failure is labelled with the expected text, which reads more easily than the double.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(num2str(c.x), c.text);
  }
}

TEST(FormatValues, AppliesTheFormatToEachValueInTurn) {
  // A plain array is accepted as the values, as are the braced lists below.
  const double row[] = {7, 2, 1};
  EXPECT_EQ(format_values("%4d", row), "   7   2   1");
  EXPECT_EQ(format_values("__%4d__", {1, 2}), "__   1____   2__");
  EXPECT_EQ(format_values("__%04.2f__", {1.5}), "__1.50__");
  EXPECT_EQ(format_values("%d, ", {1, 2}), "1, 2, ");
  EXPECT_EQ(format_values("%7.3f", {0.5}), "  0.500");
  // The format restarts for the third value, and output stops at the first conversion left without
  // a value, so "3" keeps the blank before "%5.2f" but not the "|" after it.
  EXPECT_EQ(format_values("%d %5.2f|", {1, 2.5, 3}), "1  2.50|3 ");
  EXPECT_EQ(format_values("no conversion", {1, 2}), "no conversion");
  // "%%" writes one percent sign and takes no value.
  EXPECT_EQ(format_values("100%% %d", {5}), "100% 5");
}

TEST(FormatValues, IntegerConversionOfAFractionWritesExponentForm) {
  EXPECT_EQ(format_values("%d", {1.5}), "1.500000e+00");
  // The width still applies to the exponent form: "-2.500000e-01" has 13 characters, padded to 14.
  EXPECT_EQ(format_values("%14d", {-0.25}), " -2.500000e-01");
}

TEST(FormatValues, NaNAndInfinitiesAreWordsAlignedInTheField) {
  EXPECT_EQ(format_values("%7.3f", {kNaN}), "    NaN");
  EXPECT_EQ(format_values("%4d", {kInf}), " Inf");
  EXPECT_EQ(format_values("%5g|", {-kInf}), " -Inf|");
  // The '-' flag left-aligns the word, as it would a number.
  EXPECT_EQ(format_values("%-5d|", {kNaN}), "NaN  |");
}

TEST(JoinTrimmed, DropsTrailingBlanksOfEachPiece) {
  EXPECT_EQ(join_trimmed({"Name of the file => ", "birds"}), "Name of the file =>birds");
  // Only trailing blanks go; the leading blank of " a" stays.
  EXPECT_EQ(join_trimmed({" a  ", " b ", "c"}), " a bc");
}

// An empty result is returned for empty text, two numbers, words, "inf", and a value such as 1e999
// that overflows a double.
TEST(ParseNumber, AcceptsOneFiniteNumberWithBlanksAround) {
  EXPECT_EQ(parse_number(" 7 "), 7.0);
  EXPECT_EQ(parse_number("+2.5"), 2.5);
  EXPECT_EQ(parse_number("-3"), -3.0);
  EXPECT_FALSE(parse_number(""));
  EXPECT_FALSE(parse_number("7 8"));
  EXPECT_FALSE(parse_number("seven"));
  EXPECT_FALSE(parse_number("inf"));
  EXPECT_FALSE(parse_number("1e999"));
}

}  // namespace
}  // namespace tallix
