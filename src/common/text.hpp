// SPDX-License-Identifier: GPL-3.0-or-later
// Number-to-text rules used by every listing, and the reading of a number typed by the user.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallix {

// A value as a label's value is written:
//  - a whole number without decimals ("3", "-2");
//  - any other finite value like printf "%.*g" with max(floor(log10|x|) + 5, 5)
//    significant digits ("3.1416", "0.12346", "123.456");
//  - "NaN", "Inf", "-Inf".
std::string num2str(double x);

// Applies a printf format to the values in turn, like a matrix sprintf: the format is
// repeated until every value is used, and output stops at the first conversion that
// finds no value left (literal text after the last used conversion is still written).
// With no values the literal text up to the first conversion is written.
// Conversions follow C printf, with two differences:
//  - "%d"/"%i" given a value that is not a whole number writes it as "%e" would, with
//    the same flags and width;
//  - NaN and infinities are written "NaN", "Inf", "-Inf" under any conversion,
//    right-aligned in the field width (left-aligned with the "-" flag).
std::string format_values(std::string_view format, std::span<const double> values);
std::string format_values(std::string_view format, std::initializer_list<double> values);

// Removes trailing blanks (spaces, tabs, line ends, NUL) of one piece of text.
std::string_view trim_trailing(std::string_view text);

// Joins pieces after removing the trailing blanks of each one:
// join_trimmed({"Name of the file => ", "birds"}) == "Name of the file =>birds".
std::string join_trimmed(std::initializer_list<std::string_view> pieces);

// The number written in an answer typed by the user: blanks (space, tab, CR, LF) around
// it and one leading "+" allowed. Nothing when the answer is not exactly one finite
// decimal number.
std::optional<double> parse_number(std::string_view text);

}  // namespace tallix
