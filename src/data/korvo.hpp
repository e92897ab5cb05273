// SPDX-License-Identifier: GPL-3.0-or-later
// Korvo cohort tables of single-site data and the Korvo file of one group.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/status.hpp"
#include "common/types.hpp"

namespace tallix::data {

// Cohort tables of all groups. With K occasions and S = K - 1, cohort i (0-based,
// i < S) holds the animals first caught at occasion i; group k (0-based) owns rows
// r = k*S + i. For a history h: first(h), last(h) = its first and last occasion with
// X(h,t) > 0; e = effX(h,k).
//   b(r)    = sum |e|  over h with first(h) = i                    (marked at i)
//   a(r, j) = sum |e|  over h with first(h) = i and X(h, j+1) > 0  (seen again at j+1)
//   c(r, j) = sum |e|  over h with first(h) = i and last(h) = j    (last seen at j)
//   d(r, j) = sum -e   over h with first(h) = i, last(h) = j, e < 0 (removed at j)
// for i <= j < S; entries with j < i are 0. Animals first caught at the last occasion
// are in no table; those last caught at the last occasion are in b and a only.
struct KorvoTables {
  Mat a;  // S*g x S
  Vec b;  // S*g
  Mat c;  // S*g x S
  Mat d;  // S*g x S
};

// Builds the tables. Preconditions: X.rows() == effX.rows(), X.cols() >= 1; meant for
// single-site data (any site > 0 counts as a capture). Never fails.
KorvoTables korvo_tables(const HistoryMatrix& X, const CountMatrix& effX);

// Korvo file of group k (0-based), lines ended by LF:
//   "S " (S and one blank)
//   b of the group's S cohorts, each value followed by two blanks
//   S lines of a: line i holds a(r, i..S-1), each value followed by two blanks
//   S lines of c, then S lines of d, in the same layout.
// Precondition: 0 <= k < number of groups of the tables.
std::string korvo_text(const KorvoTables& tables, Index k);

// Writes korvo_text(tables, k) to path through write_file_atomic; the status says what
// failed (the older file, if any, is kept).
Status w_korvo(const std::filesystem::path& path, const KorvoTables& tables, Index k);

}  // namespace tallix::data
