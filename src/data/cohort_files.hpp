// SPDX-License-Identifier: GPL-3.0-or-later
// Verdane files of the cohorts by first capture, the marking capture removed, so that
// each file holds the histories of one cohort from its first recapture on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/status.hpp"
#include "common/types.hpp"

namespace tallix::data {

// The K - 1 files, element i for the cohort first caught at occasion i (0-based, that
// is occasion i + 1 as the user counts). File i holds the rows whose first capture is at
// occasion i, with that capture set to 0 and the counts copied unchanged (negative ones
// too), in ascending lexicographic order of their original histories (occasion 1 most
// significant; equal histories keep their input order). Layout as verdane_text: header
// "n K+g", two "$" lines, each value followed by one blank, LF line ends. A cohort with
// no history still gets its file (header "0 K+g" and the "$" lines). Never-caught
// histories and those first caught at the last occasion are in no file.
// Preconditions: X.rows() == effX.rows(). Never fails.
std::vector<std::string> cohort_texts(const HistoryMatrix& X, const CountMatrix& effX);

// Path of the file of cohort i (0-based) for the name the user chose: that name (with
// any extension it has) followed by i + 1 and ".rh" ("coh" -> "coh1.rh",
// "coh.rh" -> "coh.rh1.rh").
std::filesystem::path cohort_file_path(const std::string& chosen, Index i);

// Writes every cohort file, all or none (write_files_atomic): when one cannot be written,
// none is, and the status says what failed.
Status w_cohort_files(const std::string& chosen, const HistoryMatrix& X, const CountMatrix& effX);

}  // namespace tallix::data
