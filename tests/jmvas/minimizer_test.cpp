// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/minimizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "jmvas/uniform.hpp"

namespace tallix::jmvas {
namespace {

// An objective from a lambda, recording every point it is evaluated at.
class Fn : public Objective {
 public:
  using Body = std::function<double(const Vec&, Vec&)>;
  explicit Fn(Body body) : m_body(std::move(body)) {}
  bool evaluate(const Vec& x, double& f, Vec* gradient) override {
    points.push_back(x);
    Vec g(x.size());
    f = m_body(x, g);
    if (gradient != nullptr) {
      *gradient = g;
    }
    return true;
  }
  std::vector<Vec> points;

 private:
  Body m_body;
};

double rosenbrock(const Vec& x, Vec& g) {
  const double a = x(1) - x(0) * x(0);
  const double b = 1 - x(0);
  g(0) = -400 * x(0) * a - 2 * b;
  g(1) = 200 * a;
  return 100 * a * a + b * b;
}

struct Outcome {
  MinimizeResult result;
  Lines console;
};

Outcome run(Objective& objective, const Vec& x0, const Options& options = {}) {
  Outcome r;
  Uniform53 rng;
  r.result = fminunc_bis(objective, x0, options, rng, [&](const std::string& l) { r.console.push_back(l); });
  return r;
}

TEST(Minimizer, ReachesTheMinimumAndShowsItsTable) {
  // f(x) = 1 + (x - c)' A (x - c) / 2 with A positive definite: minimum 1 at c.
  Mat A(3, 3);
  A << 4, 1, 0, 1, 3, 1, 0, 1, 2;
  Vec c(3);
  c << 1, -2, 0.5;
  Fn quad([&](const Vec& x, Vec& g) {
    g = A * (x - c);
    return 1 + 0.5 * (x - c).dot(g);
  });
  const Outcome r = run(quad, Vec::Zero(3));
  EXPECT_EQ(r.result.summary.exit_flag, 1);
  EXPECT_LT((r.result.x - c).cwiseAbs().maxCoeff(), 1e-5);
  EXPECT_EQ(r.result.summary.algorithm, "medium-scale: Quasi-Newton line search");

  ASSERT_GE(r.console.size(), 6u);
  EXPECT_EQ(r.console[0], "");
  EXPECT_EQ(r.console[1], std::string(54, ' ') + "Directional ");
  EXPECT_EQ(r.console[2], " Iteration  Func-count     f(x)         Step-size      derivative ");
  const auto iterations = static_cast<size_t>(r.result.summary.iterations);
  for (size_t i = 0; i < iterations; ++i) {
    // " %5.0f       %5.0f    %13.6g  %13.6g   " then "%12.3g  ".
    EXPECT_EQ(r.console[3 + i].size(), 67u) << r.console[3 + i];
  }
  EXPECT_EQ(r.console[3 + iterations], " ");
  EXPECT_EQ(r.console[4 + iterations], "Optimization terminated successfully:");
  EXPECT_EQ(r.result.summary.message.front(), "Optimization terminated successfully:");
}

TEST(Minimizer, FirstStepFollowsTheScaleOfTheValue) {
  // f = x^2 + 1 from 10: f = 101, g = 20, d = -20; the first trial step is
  // max(0.001, min(1, 2 |101 / -400|)) = 0.505, that is x = 10 - 0.505 * 20 = -0.1.
  Fn f([](const Vec& x, Vec& g) {
    g(0) = 2 * x(0);
    return x(0) * x(0) + 1;
  });
  run(f, Vec::Constant(1, 10.0));
  ASSERT_GE(f.points.size(), 2u);
  EXPECT_NEAR(f.points[1](0), -0.1, 1e-14);
}

TEST(Minimizer, StopsOnItsLimits) {
  Vec x0(2);
  x0 << -1.2, 1;
  {
    Fn f(rosenbrock);
    Options o;
    o.max_iter = 3;
    const Outcome r = run(f, x0, o);
    EXPECT_EQ(r.result.summary.termination, Termination::MaxIter);
    EXPECT_EQ(r.result.summary.exit_flag, 0);
    EXPECT_EQ(r.result.summary.iterations, 3);
    EXPECT_EQ(r.result.summary.message,
              (Lines{"Maximum number of iterations exceeded;", "   increase options.MaxIter"}));
  }
  {
    Fn f(rosenbrock);
    Options o;
    o.max_fun_evals = 4;
    const Outcome r = run(f, x0, o);
    EXPECT_EQ(r.result.summary.termination, Termination::MaxFunEvals);
    EXPECT_GT(r.result.summary.func_count, 4);
    EXPECT_EQ(r.result.summary.message,
              (Lines{"Maximum number of function evaluations exceeded;", "   increase options.MaxFunEvals"}));
    Vec g0(2);
    EXPECT_LT(r.result.f, rosenbrock(x0, g0));
  }
}

TEST(Minimizer, FailsTheLineSearchWhenNoStepLowersTheValue) {
  // A flat function with a false slope: no step, along the gradient or a random direction,
  // ever lowers it.
  Fn flat([](const Vec&, Vec& g) {
    g.setOnes();
    return 1.0;
  });
  const Vec x0 = Vec::Constant(2, 0.25);
  Outcome r;
  Uniform53 rng;
  r.result = fminunc_bis(flat, x0, Options{}, rng, [&](const std::string& l) { r.console.push_back(l); });
  EXPECT_EQ(r.result.summary.termination, Termination::LineSearchFailed);
  EXPECT_EQ(r.result.summary.exit_flag, 0);
  EXPECT_EQ(r.result.x, x0);
  EXPECT_EQ(r.console.back(), "RC: Failling with Linesearch ;");
  EXPECT_EQ(r.console[r.console.size() - 2], " ");
  // The random restart drew from the run's generator.
  Uniform53 fresh;
  EXPECT_NE(rng.next(), fresh.next());
}

}  // namespace
}  // namespace tallix::jmvas
