// SPDX-License-Identifier: GPL-3.0-or-later
// Unconstrained minimisation by Newton's method with the exact Hessian, a Levenberg-
// Marquardt damping where the Hessian is not positive definite, and a backtracking line
// search. Built for the deviances of the JMV and AS models: smooth, often with directions
// along which they are flat (parameters the data do not identify) and with parameters
// whose optimum lies at the edge of the parameter space (at infinity on the link scale).
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"
#include "jmvas/fit_context.hpp"

namespace tallix::jmvas {

// A smooth function to minimise, with its gradient and Hessian.
class Objective {
 public:
  virtual ~Objective() = default;
  // The value at x; +inf or a huge value where x is not admissible.
  virtual double value(const Vec& x) = 0;
  // The value and the gradient at x (gradient resized to x.size()).
  virtual double value_and_gradient(const Vec& x, Vec& gradient) = 0;
  // The Hessian at x restricted to the given parameters (rows and columns in that order),
  // symmetric.
  virtual Mat hessian(const Vec& x, const std::vector<Index>& params) = 0;
};

struct Options {
  // Convergence: the largest gradient entry at most gradient_tol * max(1, |f|). The
  // deviance is a sum over animals, so its gradient grows with them: a tolerance relative
  // to the deviance means the same thing for 10 animals and for 10 million. With the
  // default, a parameter whose optimum is at infinity on the link scale is within about
  // gradient_tol * |f| of its limit's deviance.
  double gradient_tol = 1e-11;
  // Safety net only: a fit that needs it did not converge.
  int max_iter = 200;
  // Longest step on the link scale, per parameter: a Newton step from far away can jump
  // into regions where the probabilities underflow.
  double max_step = 10;
  // Iterations of the limited-memory quasi-Newton stage that runs before Newton's method
  // (0: Newton from the start). It costs one gradient an iteration where a Newton iteration
  // costs a whole Hessian, and brings Newton's method close to the minimum, where it needs
  // only a few iterations.
  int quasi_newton_iter = 2000;
  // Whether a converged minimisation ends with the Hessian at its point. Without it the
  // Hessian is returned only when the last iteration had it anyway; the caller can ask the
  // objective for it over `depends` later (a caller that compares several minimisations
  // needs it for the best one only).
  bool final_hessian = true;
  bool display_iter = true;  // one console line per iteration
};

// How a minimisation ended.
enum class Stop {
  Converged,         // gradient below the tolerance, or no lower value representable nearby
  IterationLimit,    // max_iter iterations without convergence
  LineSearchFailed,  // no step along a descent direction lowered the value
  NotFinite,         // the value or the gradient is not finite (or stands for impossible data)
};

// The stop in plain words, as the results show it: "converged", "stopped at the
// iteration limit", "line search failed", "deviance not finite".
std::string stop_words(Stop stop);

struct MinimizeResult {
  Vec x;
  double f = 0;
  Vec gradient;
  // The parameters the value depends on, in increasing order, and the Hessian at x over
  // them (rows and columns in that order); the Hessian is empty when the minimisation did
  // not converge or was asked for no final Hessian.
  std::vector<Index> depends;
  Mat hessian;
  int iterations = 0;               // Newton iterations
  int quasi_newton_iterations = 0;  // iterations of the stage before them
  int evaluations = 0;              // value or value-and-gradient evaluations
  int hessians = 0;                 // Hessian evaluations
  Stop stop = Stop::NotFinite;
  bool converged() const { return stop == Stop::Converged; }
};

// Minimises objective from x0.
//
// First, unless options.quasi_newton_iter is 0, a limited-memory BFGS stage on the gradient
// alone (a backtracking line search, steps cut to max_step per parameter) runs until the
// gradient meets the tolerance, the value stops falling by more than its rounding, no step
// lowers it, or the stage's iterations are spent. Newton's method takes over from the point
// it reached; convergence is judged, and the Hessian returned, by Newton's stage alone.
//
// Parameters on which the value does not depend at all (a gradient entry exactly zero at the
// point Newton's method starts from and at a point nearby: in the deviances, parameters of
// sites and occasions no animal can reach) are left where they start; the iterations and
// the Hessians work on the others only.
//
// Each iteration solves (H + mu D) d = -g by a Cholesky factorisation, H the Hessian, g
// the gradient, D the diagonal of H floored at a small fraction of its largest entry (the
// damping scales with each parameter's own curvature, so that a parameter on its way to
// infinity, whose curvature is tiny, still takes full steps), mu >= 0 growing tenfold until
// the factorisation exists. The step is cut to max_step per parameter, then halved until
// the value falls by at least 1e-4 of the first-order prediction; a full step that gains
// more than the quadratic model predicted (the shape of a parameter running to its limit)
// is doubled while the value keeps falling. mu shrinks after good full steps and grows
// after cut ones. A line search that finds no lower value is retried with more damping; if
// the model predicts a gain below the rounding of the value, the point is a minimum to
// machine precision and counts as converged.
//
// Two shortcuts for parameters whose optimum is at infinity on the link scale, where each
// Newton step gains one factor e: a parameter beyond 4 that the step moved outward by at
// least 0.5 is tried at once at +-30 (kept if the value falls); and once the gradient is
// concentrated on at most a quarter of the parameters (entries above 1e-3 of the largest),
// the iteration moves those only, with their part of the Hessian. A partial iteration
// that cannot lower the value is followed by a full one. Convergence is judged on the whole
// gradient (the rounding test above on full iterations only), and the Hessian returned is
// over all the parameters the value depends on.
//
// Polls the stop flag every iteration. With display_iter the console gets a header and one
// line per Newton iteration (iteration, evaluations, value, step length, largest gradient
// entry), before them one line for the quasi-Newton stage when it ran, and the stop in
// words.
MinimizeResult minimize(Objective& objective, const Vec& x0, const Options& options, const ConsoleFn& console);

}  // namespace tallix::jmvas
