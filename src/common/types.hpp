// SPDX-License-Identifier: GPL-3.0-or-later
// Matrix types shared by every subsystem.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tallix {

using Index = Eigen::Index;
using Mat = Eigen::MatrixXd;
using Vec = Eigen::VectorXd;
using RowVec = Eigen::RowVectorXd;

// What a history holds at one occasion: 0 = not caught, s >= 1 = caught in site s. One
// byte: the readers refuse site numbers above data::k_max_site (255).
using State = std::uint8_t;

// Capture histories, one row per history, one column per occasion, one byte per entry.
// Row-major: a history is contiguous in memory.
using HistoryMatrix = Eigen::Matrix<State, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Whether rows a and b of X hold the same history (one comparison of the contiguous rows).
inline bool same_history(const HistoryMatrix& X, Index a, Index b) {
  const Index K = X.cols();
  return K == 0 || std::memcmp(X.row(a).data(), X.row(b).data(), sizeof(State) * static_cast<size_t>(K)) == 0;
}

// A number of animals: a whole number kept exactly from the file read to the file written
// (negative = animals removed at their last capture). The statistics convert to double
// where they compute.
using Count = std::int64_t;

// Counts, one row per history, one column per group.
using CountMatrix = Eigen::Matrix<Count, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// One group's counts (a column of a CountMatrix).
using CountVec = Eigen::Matrix<Count, Eigen::Dynamic, 1>;

// Lines of text of a listing, in order.
using Lines = std::vector<std::string>;

}  // namespace tallix
