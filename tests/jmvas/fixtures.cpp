// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlopt.hpp>
#include <string>
#include <vector>

#include "data/history_set.hpp"
#include "data/mark.hpp"
#include "jmvas/likelihood.hpp"
#include "test_util.hpp"

namespace tallix::jmvas::test {

namespace {

// Builds one group from digit-string histories: cs must hold at least as many counts as hs has
// strings, and ns becomes the largest code in the matrix, so "1200" with "0310" gives 3 sites.
gofms::GroupView from_strings(const std::vector<std::string>& hs, const std::vector<double>& cs) {
  gofms::GroupView g;
  g.his = tallix::test::histories(hs);
  g.nc = static_cast<int>(g.his.cols());
  g.eff.resize(static_cast<Index>(hs.size()));
  for (size_t i = 0; i < hs.size(); ++i) {
    g.eff(static_cast<Index>(i)) = cs[i];
  }
  g.ns = g.his.maxCoeff();
  return g;
}

}  // namespace

gofms::GroupView load_inp(const std::filesystem::path& path) {
  const Expected<data::MarkFile> file = data::read_mark(path);
  // A failed read fails the calling test but does not abort it; the caller then gets an empty,
  // default GroupView.
  EXPECT_TRUE(file.ok()) << path;
  gofms::GroupView g;
  if (!file.ok()) {
    return g;
  }
  g.his = file->X;
  // Only the first column of counts is used, converted to double.
  g.eff = file->counts.col(0).cast<double>();
  g.ns = data::max_site(g.his);
  g.nc = static_cast<int>(g.his.cols());
  return g;
}

gofms::GroupView group_of(std::initializer_list<std::pair<const char*, double>> rows) {
  std::vector<std::string> hs;
  std::vector<double> cs;
  for (const auto& [h, c] : rows) {
    hs.emplace_back(h);
    cs.push_back(c);
  }
  return from_strings(hs, cs);
}

// With no free parameters there is nothing to search, so the deviance at the start is the answer.
double independent_minimum(const FitContext& ctx, const Vec& start) {
  const auto n = static_cast<unsigned>(start.size());
  if (n == 0) {
    return deviance_at(ctx, start);
  }
  struct Problem {
    const FitContext* ctx;
    Vec b;
  } problem{&ctx, start};
  // BOBYQA is derivative-free: the callback ignores its gradient argument and only evaluates
  // deviance_at.
  nlopt::opt opt(nlopt::LN_BOBYQA, n);
  opt.set_min_objective(
      [](const std::vector<double>& x, std::vector<double>& /*grad*/, void* data) {
        auto* pb = static_cast<Problem*>(data);
        pb->b = Eigen::Map<const Vec>(x.data(), static_cast<Index>(x.size()));
        return deviance_at(*pb->ctx, pb->b);
      },
      &problem);
  // Link-scale parameters beyond +-30 are probabilities within e^-30 of 0 or 1.
  opt.set_lower_bounds(-30);
  opt.set_upper_bounds(30);
  opt.set_initial_step(0.1);
  opt.set_ftol_abs(1e-9);
  opt.set_maxeval(200000);
  std::vector<double> x(start.data(), start.data() + start.size());
  // The start is clamped into the same box as the bounds, e.g. a link value of 45 starts at 30.
  for (double& v : x) {
    v = std::clamp(v, -30.0, 30.0);
  }
  double best = 0;
  try {
    opt.optimize(x, best);
  } catch (const nlopt::roundoff_limited&) {
    best = opt.last_optimum_value();  // as far as the rounding of the deviance allows
  }
  return best;
}

double lbfgs_minimum(const FitContext& ctx, const Vec& start) {
  const auto n = static_cast<unsigned>(start.size());
  if (n == 0) {
    return deviance_at(ctx, start);
  }
  struct Problem {
    DevianceEvaluator ev;
    Vec b;
    Vec g;
  } problem{DevianceEvaluator(ctx), start, Vec()};
  nlopt::opt opt(nlopt::LD_LBFGS, n);
  opt.set_min_objective(
      [](const std::vector<double>& x, std::vector<double>& grad, void* data) {
        auto* pb = static_cast<Problem*>(data);
        pb->b = Eigen::Map<const Vec>(x.data(), static_cast<Index>(x.size()));
        // NLopt passes an empty grad when it needs only the value, so the gradient is skipped.
        if (grad.empty()) {
          return pb->ev.deviance(pb->b);
        }
        const double f = pb->ev.deviance_and_gradient(pb->b, pb->g);
        std::copy(pb->g.data(), pb->g.data() + pb->g.size(), grad.begin());
        return f;
      },
      &problem);
  opt.set_lower_bounds(-40);
  opt.set_upper_bounds(40);
  // L-BFGS keeps the 20 most recent correction pairs for its Hessian approximation.
  opt.set_vector_storage(20);
  opt.set_ftol_rel(1e-15);
  opt.set_maxeval(20000);
  std::vector<double> x(start.data(), start.data() + start.size());
  for (double& v : x) {
    v = std::clamp(v, -40.0, 40.0);
  }
  // Starting from the unclamped start's deviance guarantees the result is never above it, even if
  // the run throws at once.
  double best = deviance_at(ctx, start);
  try {
    double f = 0;
    opt.optimize(x, f);
    best = std::min(best, f);
  } catch (const std::exception&) {
    best = std::min(best, opt.last_optimum_value());  // as far as it got
  }
  return best;
}

}  // namespace tallix::jmvas::test
