// SPDX-License-Identifier: GPL-3.0-or-later
// The m-array file: one text file per group holding releases and first recaptures.
#pragma once

#include <filesystem>
#include <string>

#include "common/status.hpp"
#include "data/marray.hpp"

namespace tallix::data {

// The bytes of the m-array file of group l (0-based), lines ending with a line feed:
//   "K s", then for each release occasion i = 1..K-1 and each site a = 1..s one line:
//   R(a, i, l) as "%d ", then m(a, b, i, j, l) for j = i..K-1 (outer) and b = 1..s
//   (inner), each as "%d ".
// The site count written is the m-array's own, so the header always matches the lines.
// l must lie in 0..g-1.
std::string marray_file_bytes(const MArray& marray, int l);

// Writes marray_file_bytes(marray, l) to path through a temporary file renamed into
// place; the status says why when the file could not be written (an older file at path
// is then left as it was).
Status w_marray(const std::filesystem::path& path, const MArray& marray, int l);

}  // namespace tallix::data
