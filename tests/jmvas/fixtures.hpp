// SPDX-License-Identifier: GPL-3.0-or-later
// Data and checks shared by the tests of the JMV/AS fits.
#pragma once

#include <filesystem>

#include "jmvas/fit_context.hpp"

namespace tallix::jmvas::test {

// The first group of a MARK input file, read by the program's reader.
gofms::GroupView load_inp(const std::filesystem::path& path);

// The lowest deviance a different minimiser reaches from x: NLopt's BOBYQA, which uses
// neither the program's gradient, nor its Hessian, nor its minimiser or Newton
// refinement, only deviance values.
double independent_minimum(const FitContext& ctx, const Vec& x);

// The lowest deviance NLopt's L-BFGS reaches from start, with the analytic gradient (itself
// checked against differences of the deviance) but none of the program's minimiser or
// Hessian. Link-scale values are kept within +-40, beyond the clipping of the links.
double lbfgs_minimum(const FitContext& ctx, const Vec& start);

// Histories given as digit strings with counts, all of one group.
gofms::GroupView group_of(std::initializer_list<std::pair<const char*, double>> rows);

}  // namespace tallix::jmvas::test
