// SPDX-License-Identifier: GPL-3.0-or-later
// Writers of the capture-history formats: Verdane (".rh"), MARK (".inp") and RELEASE
// (".rel"). Each format has a pure function that returns the exact bytes of the file and
// a w_ function that writes them through write_file_atomic (a temporary file in the
// target folder renamed into place, so a failure never leaves a partial file).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.hpp"
#include "common/status.hpp"
#include "common/types.hpp"

namespace tallix::data {

// Verdane file of (X, effX), lines ended by LF:
//   "N K+g"
//   "$"
//   "$"
//   one line per row i: X(i,0..K-1) then effX(i,0..g-1), each value followed by one blank.
// Preconditions: X.rows() == effX.rows(). Never fails.
std::string verdane_text(const HistoryMatrix& X, const CountMatrix& effX);

// MARK input file of (X, effX), lines ended by CR LF; one line per row:
//   the history as one digit per occasion, two blanks, each count followed by one
//   blank, then ";".
// With `letters` (the letters of a file that wrote its states as letters, site s being
// letters[s - 1]) and every site within them, each site is written as its letter and 0
// as "0", so that such data go back out as they came in (up to 26 states).
// With `group_names` (one per group, possibly empty), the file begins with one comment
// line "/* glabel(j)=name; */" for each group that has a name, which the reader takes back
// as the group's name (a name loses any ";", "*/" and line end, which would end it).
// Fails with " MARK format needs site numbers below 10." when a site number is 10 or
// more and is not written as a letter: a two-digit site would shift every later
// occasion and the file could not be read back.
Expected<std::string> mark_text(const HistoryMatrix& X, const CountMatrix& effX, const std::string& letters = {},
                                const std::vector<std::string>& group_names = {});

// RELEASE input file of (X, effX) with g groups, lines ended by CR LF:
//   "PROC TITLE FICHIER RELEASE;"
//   "PROC CHMATRIX OCCASIONS=<K> GROUPS=<g>;"
//   one line per row: the history as one digit per occasion, one blank, each count
//   followed by one blank, then ";"
//   "GLABEL(j)=GROUPj;" for j = 1..g
//   "PROC STOP;"
// g is written in the header and labelled; it is normally effX.cols().
// Fails with " RELEASE format needs site numbers below 10." for the same reason as
// mark_text.
Expected<std::string> release_text(Index g, const HistoryMatrix& X, const CountMatrix& effX);

// Write the files above to path. The status says what failed (a refusal of the format or
// the failure of the write); on failure nothing is written and any older file at path is
// left as it was.
Status w_verdane(const std::filesystem::path& path, const HistoryMatrix& X, const CountMatrix& effX);
Status w_mark(const std::filesystem::path& path, const HistoryMatrix& X, const CountMatrix& effX,
              const std::string& letters = {}, const std::vector<std::string>& group_names = {});
Status w_release(const std::filesystem::path& path, Index g, const HistoryMatrix& X, const CountMatrix& effX);

}  // namespace tallix::data
