// SPDX-License-Identifier: GPL-3.0-or-later
// Building the m-array of a data set and listing it.
#pragma once

#include <vector>

#include "common/types.hpp"
#include "data/marray.hpp"

namespace tallix::gof {

// The m-array of histories X (N x K) with counts effX (N x g), all groups at once, with
// s = max(max(X)) sites. For each history, each capture at occasion t in site a that is
// followed by a next capture at u in site b adds |effX(r, l)| to R(a, t, l) and to
// m(a, b, t, u-1, l) (0-based: occasion u is column u-1 of m) whatever the sign of the
// count; the last capture, when it is before the last occasion, adds
// (|effX(r, l)| + effX(r, l)) / 2 to R(a, t, l): the count when positive, 0 when the
// animals were removed there. never = R - (sum of m over b and j). A history caught only
// at the last occasion, or never caught, adds nothing. X must hold whole numbers >= 0;
// never fails.
data::MArray marraymsite(const HistoryMatrix& X, const CountMatrix& effX);

// The single-site view: one (K-1) x (K-1) matrix per group whose element (i, j) is
// m(site 1, site 1, i, j, l). A data set with no capture at all (s = 0) gives zeros.
std::vector<Mat> single_site_view(const data::MArray& marray);

// The "m-array" listing of the groups given (1-based group numbers, in that order): for
// each release occasion i, s lines, line a holding R(a, i, l) and then m(a, b, i, j, l)
// for j = 1..K-1 (outer) and b = 1..s (inner), every value as "%4d" side by side; after
// the K-1 blocks of a group a line of 34 dashes. Group numbers must lie in 1..g.
Lines marray_listing(const data::MArray& marray, const std::vector<int>& groups);

}  // namespace tallix::gof
