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

// Capture histories, one row per history, one column per occasion: 0 = not caught,
// s >= 1 = caught in site s. Row-major: a history is contiguous in memory.
using HistoryMatrix = Eigen::Matrix<std::int32_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Whether rows a and b of X hold the same history (one comparison of the contiguous rows).
inline bool same_history(const HistoryMatrix& X, Index a, Index b) {
  const Index K = X.cols();
  return K == 0 || std::memcmp(X.row(a).data(), X.row(b).data(), sizeof(std::int32_t) * static_cast<size_t>(K)) == 0;
}

// Counts, one row per history, one column per group; whole numbers held as doubles
// (negative = animals removed at their last capture).
using CountMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Lines of text of a listing, in order.
using Lines = std::vector<std::string>;

}  // namespace tallix
