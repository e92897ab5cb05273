// SPDX-License-Identifier: GPL-3.0-or-later
// The threshold shared by the tests and the fits for a probability or a count that is
// treated as zero. The distributions and statistics themselves are in src/stats.
#pragma once

namespace tallix {

// Machine epsilon of doubles, 2^-52: the threshold below which a probability or a
// count is treated as zero.
inline constexpr double k_eps = 2.220446049250313e-16;

}  // namespace tallix
