// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/minimizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/stats.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"

namespace tallix::jmvas {

namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
// Values and slopes beyond these are treated as unusable for cubic interpolation: they
// come from points where the data are impossible (deviance exp(709), gradient exp(609)).
constexpr double k_huge_value = 1e300;
constexpr double k_huge_slope = 1e150;
const double k_min_step = 2 * k_eps * k_eps;

// One evaluated point of a line search.
struct Point {
  double a = 0;   // step length
  double f = 0;   // value (+inf when none could be computed)
  double gd = 0;  // slope g'd
  Vec x;
  Vec g;
};

// Minimiser of the cubic through (a, fa, ga) and (b, fb, gb); NaN when it has none.
double cubic_min(const Point& p, const Point& q) {
  if (!std::isfinite(p.f) || !std::isfinite(q.f) || std::abs(q.f) > k_huge_value || std::abs(p.f) > k_huge_value ||
      !(std::abs(p.gd) < k_huge_slope) || !(std::abs(q.gd) < k_huge_slope) || p.a == q.a) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double d1 = p.gd + q.gd - 3 * (p.f - q.f) / (p.a - q.a);
  const double disc = d1 * d1 - p.gd * q.gd;
  if (!(disc >= 0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double d2 = (q.a > p.a ? 1.0 : -1.0) * std::sqrt(disc);
  const double den = q.gd - p.gd + 2 * d2;
  if (den == 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return q.a - (q.a - p.a) * (q.gd + d2 - d1) / den;
}

// Minimiser of the quadratic with value and slope of p and the value of q; NaN when the
// quadratic opens downwards. An infinite q.f gives p.a (the caller's safeguard moves it).
double quadratic_min(const Point& p, const Point& q) {
  const double w = q.a - p.a;
  const double c = (q.f - p.f - p.gd * w) / (w * w);
  if (!(c > 0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return p.a - p.gd / (2 * c);
}

// Next trial inside the bracket [lo, hi] (either order): cubic, else quadratic, else the
// midpoint, kept between 10% and 90% of the way from lo, and at most half-way when lo is
// the start of the search (backtracking never keeps more than half of the step).
double interpolate(const Point& lo, const Point& hi) {
  double a = cubic_min(lo, hi);
  const double w = hi.a - lo.a;
  auto inside = [&](double c) { return std::isfinite(c) && (c - lo.a) / w > 0 && (c - lo.a) / w < 1; };
  if (!inside(a)) {
    a = quadratic_min(lo, hi);
  }
  if (!std::isfinite(a)) {
    a = lo.a + 0.5 * w;
  }
  const double upper = lo.a == 0 ? 0.5 : 0.9;
  const double frac = std::clamp((a - lo.a) / w, 0.1, upper);
  return lo.a + frac * w;
}

// Next trial beyond lo when the value is still falling: the cubic's minimum through prev
// and lo, kept between 1.1 and 4 times the last step beyond lo.
double extrapolate(const Point& prev, const Point& lo) {
  const double last = lo.a - prev.a;
  const double a = cubic_min(prev, lo);
  if (!std::isfinite(a) || a <= lo.a) {
    return lo.a + 4 * last;
  }
  return std::clamp(a, lo.a + 1.1 * last, lo.a + 4 * last);
}

enum class SearchStatus { Wolfe, Decrease, Failed, EvalLimit };

struct SearchResult {
  SearchStatus status = SearchStatus::Failed;
  Point point;        // the accepted point (status Wolfe or Decrease, or EvalLimit with a > 0)
  double step = 0;    // last step length tried or accepted
  double slope0 = 0;  // g'd of the direction searched, at its start
  bool reset_h = false;
};

// Counts the evaluations of the objective and treats a point without a value as
// infinitely bad.
class CountedObjective {
 public:
  explicit CountedObjective(Objective& objective) : m_obj(objective) {}

  bool evaluate(const Vec& x, double& f, Vec& g) {
    ++m_fcount;
    const bool ok = m_obj.evaluate(x, f, &g);
    if (!ok || std::isnan(f)) {
      f = k_inf;
      return false;
    }
    return true;
  }

  int fcount() const { return m_fcount; }

 private:
  Objective& m_obj;
  int m_fcount = 0;
};

// One line search along d from x: extrapolates while the value falls and the slope stays
// negative, then interpolates inside the bracket [lo, hi] until the strong Wolfe
// conditions hold, a decrease is settled for, or the step falls below k_min_step.
class LineSearch {
 public:
  LineSearch(CountedObjective& objective, const Options& options, Uniform53& rng, const Vec& x, double f0,
             const Vec& g0, Vec& d, double a_start)
      : m_obj(objective), m_opt(options), m_rng(rng), m_x(x), m_f0(f0), m_g0(g0), m_d(d), m_a(a_start) {
    m_start.a = 0;
    m_start.f = f0;
    m_start.gd = g0.dot(d);
    m_start.x = x;
    m_start.g = g0;
    m_lo = m_start;
    m_prev = m_start;
    m_slope0 = m_start.gd;
    m_out.slope0 = m_slope0;
  }

  SearchResult run();

 private:
  // What to do after a trial point.
  enum class Next {
    Accept,       // the trial point meets the Wolfe conditions
    Restart,      // search again from the start (along a new direction)
    Extrapolate,  // the value still falls: try further out
    Settle,       // stop with the best decrease found
    Narrow,       // the bracket has changed: interpolate inside it
  };

  Next after_rise(bool ok);
  Next after_fall();
  void restart_along_random_direction();
  SearchResult settle();

  CountedObjective& m_obj;
  const Options& m_opt;
  Uniform53& m_rng;
  const Vec& m_x;
  const double m_f0;
  const Vec& m_g0;
  Vec& m_d;
  double m_a;  // next trial step

  Point m_start;
  Point m_lo;    // the lowest point so far
  Point m_hi;    // the other end of the bracket (when m_have_hi)
  Point m_prev;  // the point before m_lo while extrapolating
  Point m_trial;
  bool m_have_hi = false;
  bool m_random_used = false;
  int m_evals = 0;
  double m_slope0 = 0;
  SearchResult m_out;
};

SearchResult LineSearch::run() {
  while (true) {
    if (m_obj.fcount() >= m_opt.max_fun_evals + 1) {
      m_out.status = SearchStatus::EvalLimit;
      return settle();
    }
    m_trial.a = m_a;
    m_trial.x = m_x + m_a * m_d;
    const bool ok = m_obj.evaluate(m_trial.x, m_trial.f, m_trial.g);
    m_trial.gd = ok ? m_trial.g.dot(m_d) : std::numeric_limits<double>::quiet_NaN();
    ++m_evals;
    m_out.step = m_a;
    const bool rose = !(m_trial.f <= m_f0 + m_opt.wolfe_c1 * m_a * std::min(m_slope0, 0.0)) || m_trial.f >= m_lo.f;
    switch (rose ? after_rise(ok) : after_fall()) {
      case Next::Accept:
        m_out.status = SearchStatus::Wolfe;
        m_out.point = m_trial;
        return m_out;
      case Next::Restart:
        continue;
      case Next::Extrapolate:
        m_a = extrapolate(m_prev, m_lo);
        continue;
      case Next::Settle:
        return settle();
      case Next::Narrow:
        break;
    }
    if (m_lo.a != 0 && (m_evals >= m_opt.line_search_evals || std::abs(m_hi.a - m_lo.a) <= k_eps * std::abs(m_lo.a))) {
      return settle();  // settle for the decrease found
    }
    m_a = interpolate(m_lo, m_hi);
    if (m_lo.a == 0 && std::abs(m_a) < k_min_step) {
      m_out.step = m_a;
      m_out.status = SearchStatus::Failed;
      return m_out;
    }
  }
}

LineSearch::Next LineSearch::after_rise(bool ok) {
  if (m_slope0 < 0) {
    // The value rose along a descent direction: the step must be reduced.
    if (ok && (m_trial.g - m_g0).norm() < 1e-10) {
      m_out.reset_h = true;
    }
    if (std::abs(m_a) < k_eps && !m_random_used) {
      restart_along_random_direction();
      return Next::Restart;
    }
  }
  m_hi = m_trial;
  m_have_hi = true;
  return Next::Narrow;
}

void LineSearch::restart_along_random_direction() {
  // The step is already below rounding level and still no decrease: search along a
  // random direction instead, once per search.
  m_random_used = true;
  const Index n = m_x.size();
  for (Index i = 0; i < n; ++i) {
    m_d(i) = static_cast<double>(n) * (m_rng.next() - 0.5);
  }
  m_a = std::abs(m_rng.next() - 0.5) * 1e-6;
  m_slope0 = m_g0.dot(m_d);
  m_out.slope0 = m_slope0;
  m_start.gd = m_slope0;
  m_lo = m_start;
  m_prev = m_start;
  m_have_hi = false;
}

LineSearch::Next LineSearch::after_fall() {
  if (m_slope0 < 0 && std::abs(m_trial.gd) <= -m_opt.wolfe_c2 * m_slope0) {
    return Next::Accept;
  }
  if (m_have_hi) {
    if (m_trial.gd * (m_hi.a - m_lo.a) >= 0) {
      m_hi = m_lo;
    }
    m_lo = m_trial;
    return Next::Narrow;
  }
  if (m_trial.gd >= 0) {
    // The slope turned: the minimum lies between the last point and this one.
    m_hi = m_lo;
    m_lo = m_trial;
    m_have_hi = true;
    return Next::Narrow;
  }
  m_prev = m_lo;
  m_lo = m_trial;
  return m_evals >= m_opt.line_search_evals ? Next::Settle : Next::Extrapolate;
}

SearchResult LineSearch::settle() {
  if (m_lo.a != 0) {
    m_out.point = m_lo;
    m_out.step = m_lo.a;
    if (m_out.status != SearchStatus::EvalLimit) {
      m_out.status = SearchStatus::Decrease;
    }
  } else if (m_out.status != SearchStatus::EvalLimit) {
    m_out.status = SearchStatus::Failed;
  }
  return m_out;
}

void say(const ConsoleFn& console, bool on, const std::string& line) {
  if (on && console) {
    console(line);
  }
}

// What the stopping rules look at after each step.
struct StopState {
  bool small_direction = false;  // max|d| / max(max|x|, 1) < 2 TolX
  double rel_grad = 0;           // max|g o max(|x|, 1)| / |f|
  double slope = 0;              // g'd of the next direction
  int fcount = 0;
  int iter = 0;
  bool search_failed = false;
};

// A stopping rule: when it holds, the run ends with its termination, exit flag and
// console message.
struct StopRule {
  bool (*holds)(const StopState& s, const Options& o);
  Termination termination;
  int exit_flag;
  Lines message;
};

// The stopping rules in the order they are tested: the first that holds ends the run.
const std::vector<StopRule>& stop_rules() {
  static const std::vector<StopRule> rules{
      {[](const StopState& s, const Options&) { return s.small_direction; },
       Termination::SmallDirection,
       1,
       {"Optimization terminated successfully:", " Search direction less than 2*options.TolX"}},
      {[](const StopState& s, const Options& o) { return s.rel_grad < 2 * o.tol_fun && s.slope < 0; },
       Termination::SmallDerivative,
       1,
       {"Optimization terminated successfully:", " Current search direction is a descent direction, and magnitude of ",
        " directional derivative in search direction less than 2*options.TolFun"}},
      {[](const StopState& s, const Options& o) { return s.fcount > o.max_fun_evals; },
       Termination::MaxFunEvals,
       0,
       {"Maximum number of function evaluations exceeded;", "   increase options.MaxFunEvals"}},
      {[](const StopState& s, const Options& o) { return s.iter >= o.max_iter; },
       Termination::MaxIter,
       0,
       {"Maximum number of iterations exceeded;", "   increase options.MaxIter"}},
      {[](const StopState& s, const Options&) { return s.search_failed; },
       Termination::LineSearchFailed,
       0,
       {"RC: Failling with Linesearch ;"}},
  };
  return rules;
}

// The first rule that holds, or null.
const StopRule* first_stop(const StopState& s, const Options& o) {
  for (const StopRule& rule : stop_rules()) {
    if (rule.holds(s, o)) {
      return &rule;
    }
  }
  return nullptr;
}

bool small_direction(const Vec& dir, const Vec& at, const Options& options) {
  const Index n = dir.size();
  const double xscale = std::max(n > 0 ? at.cwiseAbs().maxCoeff() : 0.0, 1.0);
  return (n == 0 ? 0.0 : dir.cwiseAbs().maxCoeff()) / xscale < 2 * options.tol_x;
}

// DFP update of the inverse-Hessian approximation after a step u with gradient change v,
// skipped when u'v <= 1e-20 (the curvature would not keep H positive definite).
void dfp_update(Mat& H, const Vec& u, const Vec& v) {
  const double uv = u.dot(v);
  if (uv > 1e-20) {
    const Vec Hv = H * v;
    const double vHv = v.dot(Hv);
    H.noalias() += (u / uv) * u.transpose();
    H.noalias() -= (Hv / vHv) * Hv.transpose();
  }
}

// The quasi-Newton iteration: the point, its value and gradient, H and the direction.
class QuasiNewton {
 public:
  QuasiNewton(Objective& objective, const Options& options, Uniform53& rng, const ConsoleFn& console)
      : m_obj(objective), m_opt(options), m_rng(rng), m_console(console) {}

  MinimizeResult run(const Vec& x0);

 private:
  void start(const Vec& x0);
  SearchResult step();
  StopState stop_state(const SearchResult& ls) const;
  void show(const std::string& line) const { say(m_console, m_opt.display_iter, line); }
  MinimizeResult finish(const StopRule& stop, double last_step);

  CountedObjective m_obj;
  const Options& m_opt;
  Uniform53& m_rng;
  const ConsoleFn& m_console;

  Index m_n = 0;
  Vec m_x;
  double m_f = 0;
  Vec m_g;
  Mat m_H;
  Vec m_d;
  int m_iter = 0;
  // The start of the last line search, returned when the run ends above it.
  Vec m_x_ls;
  double m_f_ls = 0;
  Vec m_g_ls;
};

MinimizeResult QuasiNewton::run(const Vec& x0) {
  start(x0);
  show("");
  show(std::string(54, ' ') + "Directional ");
  show(" Iteration  Func-count     f(x)         Step-size      derivative ");

  // Before the first step only the direction test applies: a start at a stationary point
  // stops at once.
  const StopRule* stop = small_direction(m_d, m_x, m_opt) ? &stop_rules().front() : nullptr;
  double last_step = 0;
  while (stop == nullptr) {
    ++m_iter;
    throw_if_stop_requested();
    const SearchResult ls = step();
    last_step = ls.step;
    show(format_values(" %5.0f       %5.0f    %13.6g  %13.6g   ",
                       {static_cast<double>(m_iter), static_cast<double>(m_obj.fcount()), m_f, ls.step}) +
         format_values("%12.3g  ", {ls.slope0}));
    stop = first_stop(stop_state(ls), m_opt);
  }
  return finish(*stop, last_step);
}

void QuasiNewton::start(const Vec& x0) {
  m_n = x0.size();
  m_x = x0;
  m_obj.evaluate(m_x, m_f, m_g);
  if (m_g.size() != m_n) {
    m_g = Vec::Zero(m_n);
  }
  m_H = Mat::Identity(m_n, m_n);
  m_d = -m_g;
  m_x_ls = m_x;
  m_f_ls = m_f;
  m_g_ls = m_g;
}

SearchResult QuasiNewton::step() {
  if (m_g.dot(m_d) >= 0 && !m_g.isZero(0)) {
    // Rounding has spoilt H: start again from steepest descent.
    m_H.setIdentity();
    m_d = -m_g;
  }
  double a0 = 1.0;
  if (m_iter == 1) {
    a0 = std::max(0.001, std::min(1.0, 2 * std::abs(m_f / m_g.dot(m_d))));
    if (!std::isfinite(a0)) {
      a0 = 1.0;
    }
  }
  m_x_ls = m_x;
  m_f_ls = m_f;
  m_g_ls = m_g;
  SearchResult ls = LineSearch(m_obj, m_opt, m_rng, m_x, m_f, m_g, m_d, a0).run();
  if (ls.reset_h) {
    m_H.setIdentity();
  }
  if (ls.status != SearchStatus::Failed && ls.point.a != 0) {
    const Vec u = ls.point.x - m_x;
    const Vec v = ls.point.g - m_g;
    m_x = ls.point.x;
    m_f = ls.point.f;
    m_g = ls.point.g;
    dfp_update(m_H, u, v);
  }
  m_d = -m_H * m_g;
  return ls;
}

StopState QuasiNewton::stop_state(const SearchResult& ls) const {
  StopState s;
  const Vec xscale = m_x.cwiseAbs().cwiseMax(1.0);
  s.rel_grad = m_n == 0 ? 0.0 : m_g.cwiseProduct(xscale).cwiseAbs().maxCoeff() / std::abs(m_f);
  s.small_direction = small_direction(m_d, m_x, m_opt);
  s.slope = m_g.dot(m_d);
  s.fcount = m_obj.fcount();
  s.iter = m_iter;
  s.search_failed = ls.status == SearchStatus::Failed;
  return s;
}

MinimizeResult QuasiNewton::finish(const StopRule& stop, double last_step) {
  MinimizeResult res;
  Summary& sum = res.summary;
  sum.termination = stop.termination;
  sum.exit_flag = stop.exit_flag;
  sum.message = stop.message;
  show(" ");
  for (const auto& line : sum.message) {
    show(line);
  }
  if (m_f > m_f_ls) {
    m_x = m_x_ls;
    m_f = m_f_ls;
    m_g = m_g_ls;
  }
  res.x = m_x;
  res.f = m_f;
  res.gradient = m_g;
  sum.iterations = m_iter;
  sum.func_count = m_obj.fcount();
  sum.step_size = last_step;
  sum.first_order_opt = m_n == 0 ? 0.0 : m_g.cwiseAbs().maxCoeff();
  return res;
}

}  // namespace

MinimizeResult fminunc_bis(Objective& objective, const Vec& x0, const Options& options, Uniform53& rng,
                           const ConsoleFn& console) {
  return QuasiNewton(objective, options, rng, console).run(x0);
}

}  // namespace tallix::jmvas
