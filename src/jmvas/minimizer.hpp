// SPDX-License-Identifier: GPL-3.0-or-later
// Unconstrained minimisation by a quasi-Newton method (DFP updates of an inverse-Hessian
// approximation) with a line search that brackets and interpolates the step.
#pragma once

#include <string>

#include "common/types.hpp"
#include "jmvas/fit_context.hpp"
#include "jmvas/uniform.hpp"

namespace tallix::jmvas {

// A smooth function to minimise.
class Objective {
 public:
  virtual ~Objective() = default;
  // Sets f to the value at x and, when gradient is not null, *gradient to the gradient
  // (resized to x.size()). Returns false when no value can be computed at x; the
  // minimiser then treats the point as infinitely bad and shortens its step.
  virtual bool evaluate(const Vec& x, double& f, Vec* gradient) = 0;
};

struct Options {
  int max_iter = 200;         // MaxIter: iterations allowed
  int max_fun_evals = 50000;  // MaxFunEvals: the run stops once more evaluations were made
  double tol_fun = 1e-6;      // TolFun: relative gradient tolerance
  double tol_x = 1e-6;        // TolX: relative direction tolerance
  bool display_iter = true;   // Display "iter": the iteration table on the console
  // Line search: a step is accepted when it satisfies the strong Wolfe conditions
  //   f(x + a d) <= f(x) + c1 a g'd  and  |g(x + a d)'d| <= c2 |g'd|.
  // A small c2 makes each search nearly exact, which DFP needs to keep its inverse-Hessian
  // approximation accurate and reach the minimum within the stopping tolerances.
  double wolfe_c1 = 1e-4;
  double wolfe_c2 = 0.1;
  int line_search_evals = 40;  // evaluations after which a search settles for any decrease
};

enum class Termination {
  SmallDirection,   // max|d| / max(max|x|, 1) < 2 TolX
  SmallDerivative,  // max|g o max(|x|, 1)| / |f| < 2 TolFun along a descent direction
  MaxFunEvals,
  MaxIter,
  LineSearchFailed,  // no step length above 2 eps^2 lowers the value
};

struct Summary {
  int iterations = 0;
  int func_count = 0;
  double step_size = 0;        // last step length
  double first_order_opt = 0;  // infinity norm of the gradient at the returned point
  std::string algorithm = "medium-scale: Quasi-Newton line search";
  int exit_flag = 0;  // 1 after a successful stop, 0 after a limit or a failure
  Termination termination = Termination::MaxIter;
  Lines message;  // the stopping message as written to the console
};

struct MinimizeResult {
  Vec x;
  double f = 0;
  Vec gradient;
  Summary summary;
};

// Minimises objective from x0 (`fminunc_bis`).
//
// The search keeps H, an approximation of the inverse Hessian, starting at the identity;
// the direction is d = -H g. Each iteration runs a line search along d: the first trial
// step is max(0.001, min(1, 2 |f / g'd|)) at the first iteration and 1 afterwards; steps
// are extrapolated until the value stops falling and then interpolated (cubic through the
// values and slopes at both ends of the bracket, quadratic when the cubic has no usable
// minimum, never more than halving the step when backtracking from the start) until the
// strong Wolfe conditions hold. When the value rose along a descent direction, H is reset
// to the identity if the gradient changed by less than 1e-10, and once the trial step is
// below eps the direction is replaced, once per search, by n (w - 0.5) with the step
// |w0 - 0.5| 1e-6 (w, w0 uniform numbers from rng). After a step u with gradient change v
// and u'v > 1e-20, H <- H + u u'/(u'v) - (H v)(H v)'/(v'H v).
//
// Stopping rules, tested after each step in this order, each written to the console after
// a line holding one blank: the two tolerances above (exit flag 1), more than
// max_fun_evals evaluations, max_iter iterations, and a failed line search whose last
// step fell below 2 eps^2 (exit flag 0). Before the first step the direction test is
// applied once, so a start at a stationary point stops at once.
//
// With display_iter the console shows a header and one line per iteration: iteration,
// evaluations, f, step length, and the directional derivative g'd at the start of the
// iteration's search. When the value at the stop is above the value at the start of the
// last line search, that start point is returned.
MinimizeResult fminunc_bis(Objective& objective, const Vec& x0, const Options& options, Uniform53& rng,
                           const ConsoleFn& console);

}  // namespace tallix::jmvas
