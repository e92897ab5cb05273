// Data and checks shared by the tests of the JMV/AS fits.
#pragma once

#include <filesystem>

#include "jmvas/fit_context.hpp"

namespace tallix::jmvas::test {

// The first group of a MARK input file, read by the program's reader.
gofms::GroupView load_inp(const std::filesystem::path& path);

// The lowest deviance reachable from x: damped Newton steps on the analytic gradient and
// the Hessian of central differences, each step accepted only when it lowers the
// deviance, until none does.
double polished_deviance(const FitContext& ctx, const Vec& x);

// Histories given as digit strings with counts, all of one group.
gofms::GroupView group_of(std::initializer_list<std::pair<const char*, double>> rows);

}  // namespace tallix::jmvas::test
