// SPDX-License-Identifier: GPL-3.0-or-later
// The protected logarithm of the G2 sums and of the logit links of the fits.
#pragma once

#include "common/types.hpp"

namespace tallix::stats {

// log(v) where v > eps (2^-52), log(eps) elsewhere: a zero count then contributes
// 0 * log(eps) = 0 to a G2 sum, and a probability of 0 keeps a finite logit.
double logprot(double v);

// logprot element by element.
Mat logprot(const Mat& v);

}  // namespace tallix::stats
