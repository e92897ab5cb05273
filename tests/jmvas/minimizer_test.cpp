// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/minimizer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "common/stop.hpp"

namespace tallix::jmvas {
namespace {

// An objective from a function giving value, gradient and Hessian together.
class Fn : public Objective {
 public:
  using Body = std::function<double(const Vec&, Vec&, Mat&)>;
  explicit Fn(Body body) : m_body(std::move(body)) {}
  double value(const Vec& x) override {
    Vec g(x.size());
    Mat H(x.size(), x.size());
    return m_body(x, g, H);
  }
  double value_and_gradient(const Vec& x, Vec& g) override {
    g.resize(x.size());
    Mat H(x.size(), x.size());
    return m_body(x, g, H);
  }
  Mat hessian(const Vec& x, const std::vector<Index>& params) override {
    Vec g(x.size());
    Mat H(x.size(), x.size());
    m_body(x, g, H);
    Mat sub(static_cast<Index>(params.size()), static_cast<Index>(params.size()));
    for (size_t a = 0; a < params.size(); ++a) {
      for (size_t c = 0; c < params.size(); ++c)
        sub(static_cast<Index>(a), static_cast<Index>(c)) = H(params[a], params[c]);
    }
    return sub;
  }

 private:
  Body m_body;
};

double rosenbrock(const Vec& x, Vec& g, Mat& H) {
  const double a = x(1) - x(0) * x(0);
  const double b = 1 - x(0);
  g << -400 * x(0) * a - 2 * b, 200 * a;
  H << 1200 * x(0) * x(0) - 400 * x(1) + 2, -400 * x(0), -400 * x(0), 200;
  return 100 * a * a + b * b;
}

MinimizeResult run(Objective& f, const Vec& x0, Lines* console = nullptr, const Options& options = {}) {
  return minimize(f, x0, options, [console](const std::string& l) {
    if (console != nullptr) console->push_back(l);
  });
}

Options newton_only() {
  Options o;
  o.quasi_newton_iter = 0;
  return o;
}

TEST(Minimizer, ReachesTheMinimumOfSmoothFunctions) {
  // A convex quadratic: one Newton step.
  Mat A(3, 3);
  A << 4, 1, 0, 1, 3, 1, 0, 1, 2;
  Vec c(3);
  c << 1, -2, 0.5;
  Fn quad([&](const Vec& x, Vec& g, Mat& H) {
    g = A * (x - c);
    H = A;
    return 1 + 0.5 * (x - c).dot(g);
  });
  Lines console;
  const MinimizeResult q = run(quad, Vec::Zero(3), &console, newton_only());
  EXPECT_EQ(q.stop, Stop::Converged);
  EXPECT_EQ(q.iterations, 1);
  EXPECT_EQ(q.quasi_newton_iterations, 0);
  EXPECT_LT((q.x - c).cwiseAbs().maxCoeff(), 1e-12);
  EXPECT_TRUE(q.hessian.isApprox(A));
  // The table: a header, the start and one line per iteration, then the stop in words.
  ASSERT_EQ(console.size(), 6u);
  EXPECT_EQ(console[1], " Iteration  Evaluations              Deviance    Step size  Max gradient");
  EXPECT_EQ(console.back(), "Fit converged after 1 iterations");

  // With the quasi-Newton stage first, Newton's method starts next to the minimum: it
  // has at most the last digits left to do, and the Hessian is still the exact one there.
  const MinimizeResult staged = run(quad, Vec::Zero(3), &console);
  EXPECT_EQ(staged.stop, Stop::Converged);
  EXPECT_GT(staged.quasi_newton_iterations, 0);
  EXPECT_LE(staged.iterations, 1);
  // Converged on the gradient (1e-11), whose smallest curvature is above 1.
  EXPECT_LT((staged.x - c).cwiseAbs().maxCoeff(), 1e-10);
  EXPECT_TRUE(staged.hessian.isApprox(A));

  // Rosenbrock's valley: negative curvature on the way, with and without the stage.
  Fn rosen(rosenbrock);
  Vec x0(2);
  x0 << -1.2, 1;
  for (const Options& o : {newton_only(), Options{}}) {
    const MinimizeResult r = run(rosen, x0, nullptr, o);
    EXPECT_TRUE(r.converged());
    EXPECT_LT((r.x - Vec::Ones(2)).norm(), 1e-6);
    EXPECT_LT(r.iterations, 50);
    EXPECT_LE(r.hessians, r.iterations + 1);
  }
}

TEST(Minimizer, FlatDirectionsAndOptimaAtInfinity) {
  // Only x0 + x1 matters (a singular Hessian); x2's optimum is at +infinity, where the value
  // tends to 10; x3 does not enter the value at all and stays where it started.
  Fn f([](const Vec& x, Vec& g, Mat& H) {
    const double s = x(0) + x(1) - 1;
    const double e = std::exp(-x(2));
    g << 2 * s, 2 * s, -e, 0;
    H.setZero();
    H.topLeftCorner(2, 2).setConstant(2);
    H(2, 2) = e;
    return 10 + s * s + e;
  });
  Vec x0(4);
  x0 << 3, 2, 0, 7;
  for (const Options& o : {newton_only(), Options{}}) {
    const MinimizeResult r = run(f, x0, nullptr, o);
    ASSERT_TRUE(r.converged()) << stop_words(r.stop);
    EXPECT_NEAR(r.x(0) + r.x(1), 1, 1e-9);
    // Converged on the gradient relative to the value: within 1e-11 * 10 of the limit.
    EXPECT_LT(r.f - 10, 1.0001e-10);
    EXPECT_EQ(r.x(3), 7);
    // The Hessian covers the parameters the value depends on, x3 not among them.
    EXPECT_EQ(r.depends, (std::vector<Index>{0, 1, 2}));
    EXPECT_EQ(r.hessian.rows(), 3);
    EXPECT_LT(r.iterations, 40);
  }
}

TEST(Minimizer, SaysWhyItStopped) {
  Vec x0(2);
  x0 << -1.2, 1;
  Fn rosen(rosenbrock);
  Options o = newton_only();
  o.max_iter = 2;
  Lines console;
  const MinimizeResult limit = run(rosen, x0, &console, o);
  EXPECT_EQ(limit.stop, Stop::IterationLimit);
  EXPECT_EQ(limit.iterations, 2);
  EXPECT_EQ(console.back(), "Fit stopped at the iteration limit after 2 iterations");

  // A value that never falls although its gradient says it does.
  Fn liar([](const Vec&, Vec& g, Mat& H) {
    g.setOnes();
    H.setIdentity();
    return 1.0;
  });
  const MinimizeResult failed = run(liar, x0);
  EXPECT_EQ(failed.stop, Stop::LineSearchFailed);
  EXPECT_EQ(failed.x, x0);

  Fn nan([](const Vec&, Vec& g, Mat& H) {
    g.setZero();
    H.setIdentity();
    return std::nan("");
  });
  EXPECT_EQ(run(nan, x0).stop, Stop::NotFinite);

  for (const auto& [stop, words] :
       {std::pair{Stop::Converged, "converged"}, std::pair{Stop::IterationLimit, "stopped at the iteration limit"},
        std::pair{Stop::LineSearchFailed, "line search failed"}, std::pair{Stop::NotFinite, "deviance not finite"}}) {
    EXPECT_EQ(stop_words(stop), words);
  }
}

TEST(Minimizer, StopsWhenItsFlagIsRaised) {
  Fn rosen(rosenbrock);
  const std::atomic<bool> stop{true};
  const StopScope scope(&stop);
  EXPECT_THROW(run(rosen, Vec::Zero(2)), Cancelled);
}

}  // namespace
}  // namespace tallix::jmvas
