// Matrix types shared by every subsystem.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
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

// Counts, one row per history, one column per group; whole numbers held as doubles
// (negative = animals removed at their last capture).
using CountMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Lines of text of a listing, in order.
using Lines = std::vector<std::string>;

}  // namespace tallix
