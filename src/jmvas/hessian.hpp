// SPDX-License-Identifier: GPL-3.0-or-later
// The exact Hessian of the deviance of a JMV or AS model, by forward-mode automatic
// differentiation of the analytic gradient: each pass carries a block of parameter
// directions through the gradient's computation (link functions, cell recursion, adjoint
// pass) as dual numbers, and yields those columns of the Hessian to rounding error.
#pragma once

#include <vector>

#include "jmvas/fit_context.hpp"

namespace tallix::jmvas {

// Hessian of the deviance (deviance_at) at the free link-scale vector b: the derivative of
// the gradient of DevianceEvaluator::deviance_and_gradient, with the same conventions
// (cells whose probability is <= eps are left out; the link derivatives ignore the
// clipping of the inverse links). Exactly symmetric
// (the two triangles are averaged). Polls the stop flag between blocks of columns. The
// columns are shared out over `threads` threads (1: the calling thread only).
Mat exact_hessian(const FitContext& ctx, const Vec& b, int threads = 1);

// The same restricted to the free parameters `params` (rows and columns in that order):
// only those columns are computed.
Mat exact_hessian(const FitContext& ctx, const Vec& b, const std::vector<Index>& params, int threads = 1);

}  // namespace tallix::jmvas
