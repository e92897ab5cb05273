#include "jmvas/minimizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

class Minimizer {
 public:
  Minimizer(Objective& objective, const Options& options, Uniform53& rng)
      : m_obj(objective), m_opt(options), m_rng(rng) {}

  bool evaluate(const Vec& x, double& f, Vec& g) {
    ++m_fcount;
    const bool ok = m_obj.evaluate(x, f, &g);
    if (!ok || std::isnan(f)) {
      f = k_inf;
      return false;
    }
    return true;
  }

  SearchResult line_search(const Vec& x, double f0, const Vec& g0, Vec& d, double a_start);

  int fcount() const { return m_fcount; }

 private:
  Objective& m_obj;
  const Options& m_opt;
  Uniform53& m_rng;
  int m_fcount = 0;
};

SearchResult Minimizer::line_search(const Vec& x, double f0, const Vec& g0, Vec& d, double a_start) {
  SearchResult out;
  Point start;
  start.a = 0;
  start.f = f0;
  start.gd = g0.dot(d);
  start.x = x;
  start.g = g0;
  Point lo = start;
  Point hi;
  Point prev = start;
  bool have_hi = false;
  bool random_used = false;
  int evals = 0;
  double a = a_start;
  double slope0 = start.gd;
  out.slope0 = slope0;
  Point t;
  while (true) {
    if (m_fcount >= m_opt.max_fun_evals + 1) {
      out.status = SearchStatus::EvalLimit;
      break;
    }
    t.a = a;
    t.x = x + a * d;
    const bool ok = evaluate(t.x, t.f, t.g);
    t.gd = ok ? t.g.dot(d) : std::numeric_limits<double>::quiet_NaN();
    ++evals;
    out.step = a;
    const bool rose = !(t.f <= f0 + m_opt.wolfe_c1 * a * std::min(slope0, 0.0)) || t.f >= lo.f;
    if (rose) {
      if (slope0 < 0) {
        // The value rose along a descent direction: the step must be reduced.
        if (ok && (t.g - g0).norm() < 1e-10) {
          out.reset_h = true;
        }
        if (std::abs(a) < k_eps && !random_used) {
          // The step is already below rounding level and still no decrease: search along a
          // random direction instead.
          random_used = true;
          const Index n = x.size();
          for (Index i = 0; i < n; ++i) {
            d(i) = static_cast<double>(n) * (m_rng.next() - 0.5);
          }
          a = std::abs(m_rng.next() - 0.5) * 1e-6;
          slope0 = g0.dot(d);
          out.slope0 = slope0;
          start.gd = slope0;
          lo = start;
          prev = start;
          have_hi = false;
          continue;
        }
      }
      hi = t;
      have_hi = true;
    } else {
      if (slope0 < 0 && std::abs(t.gd) <= -m_opt.wolfe_c2 * slope0) {
        out.status = SearchStatus::Wolfe;
        out.point = t;
        return out;
      }
      if (!have_hi) {
        if (t.gd >= 0) {
          hi = lo;
          lo = t;
          have_hi = true;
        } else {
          prev = lo;
          lo = t;
          if (evals >= m_opt.line_search_evals) {
            break;
          }
          a = extrapolate(prev, lo);
          continue;
        }
      } else {
        if (t.gd * (hi.a - lo.a) >= 0) {
          hi = lo;
        }
        lo = t;
      }
    }
    if (lo.a != 0 && (evals >= m_opt.line_search_evals || std::abs(hi.a - lo.a) <= k_eps * std::abs(lo.a))) {
      break;  // settle for the decrease found
    }
    a = interpolate(lo, hi);
    if (lo.a == 0 && std::abs(a) < k_min_step) {
      out.step = a;
      out.status = SearchStatus::Failed;
      return out;
    }
  }
  if (lo.a != 0) {
    out.point = lo;
    out.step = lo.a;
    if (out.status != SearchStatus::EvalLimit) {
      out.status = SearchStatus::Decrease;
    }
  } else if (out.status != SearchStatus::EvalLimit) {
    out.status = SearchStatus::Failed;
  }
  return out;
}

void say(const ConsoleFn& console, bool on, const std::string& line) {
  if (on && console) {
    console(line);
  }
}

}  // namespace

MinimizeResult fminunc_bis(Objective& objective, const Vec& x0, const Options& options, Uniform53& rng,
                           const ConsoleFn& console) {
  Minimizer mz(objective, options, rng);
  const Index n = x0.size();
  const bool show = options.display_iter;
  MinimizeResult res;
  Vec x = x0;
  double f = 0;
  Vec g;
  mz.evaluate(x, f, g);
  if (g.size() != n) {
    g = Vec::Zero(n);
  }
  Mat H = Mat::Identity(n, n);
  Vec d = -g;

  say(console, show, "");
  say(console, show, std::string(54, ' ') + "Directional ");
  say(console, show, " Iteration  Func-count     f(x)         Step-size      derivative ");

  auto small_direction = [&](const Vec& dir, const Vec& at) {
    const double xscale = std::max(n > 0 ? at.cwiseAbs().maxCoeff() : 0.0, 1.0);
    return (n == 0 ? 0.0 : dir.cwiseAbs().maxCoeff()) / xscale < 2 * options.tol_x;
  };

  Summary& sum = res.summary;
  int iter = 0;
  double step = 0;
  Vec x_ls = x;  // start of the last line search
  double f_ls = f;
  Vec g_ls = g;
  bool done = small_direction(d, x);
  if (done) {
    sum.termination = Termination::SmallDirection;
    sum.exit_flag = 1;
    sum.message = {"Optimization terminated successfully:", " Search direction less than 2*options.TolX"};
  }
  while (!done) {
    ++iter;
    throw_if_stop_requested();
    if (g.dot(d) >= 0 && !g.isZero(0)) {
      // Rounding has spoilt H: start again from steepest descent.
      H.setIdentity();
      d = -g;
    }
    const double slope = g.dot(d);
    double a0 = 1.0;
    if (iter == 1) {
      a0 = std::max(0.001, std::min(1.0, 2 * std::abs(f / slope)));
      if (!std::isfinite(a0)) {
        a0 = 1.0;
      }
    }
    x_ls = x;
    f_ls = f;
    g_ls = g;
    SearchResult ls = mz.line_search(x, f, g, d, a0);
    step = ls.step;
    const bool moved = ls.status != SearchStatus::Failed && ls.point.a != 0;
    if (ls.reset_h) {
      H.setIdentity();
    }
    if (moved) {
      const Vec u = ls.point.x - x;
      const Vec v = ls.point.g - g;
      x = ls.point.x;
      f = ls.point.f;
      g = ls.point.g;
      const double uv = u.dot(v);
      if (uv > 1e-20) {
        const Vec Hv = H * v;
        const double vHv = v.dot(Hv);
        H.noalias() += (u / uv) * u.transpose();
        H.noalias() -= (Hv / vHv) * Hv.transpose();
      }
    }
    d = -H * g;
    say(console, show,
        format_values(" %5.0f       %5.0f    %13.6g  %13.6g   ",
                      {static_cast<double>(iter), static_cast<double>(mz.fcount()), f, step}) +
            format_values("%12.3g  ", {ls.slope0}));

    const Vec xscale = x.cwiseAbs().cwiseMax(1.0);
    const double rel_grad = n == 0 ? 0.0 : g.cwiseProduct(xscale).cwiseAbs().maxCoeff() / std::abs(f);
    if (small_direction(d, x)) {
      sum.termination = Termination::SmallDirection;
      sum.exit_flag = 1;
      sum.message = {"Optimization terminated successfully:", " Search direction less than 2*options.TolX"};
      done = true;
    } else if (rel_grad < 2 * options.tol_fun && g.dot(d) < 0) {
      sum.termination = Termination::SmallDerivative;
      sum.exit_flag = 1;
      sum.message = {"Optimization terminated successfully:",
                     " Current search direction is a descent direction, and magnitude of ",
                     " directional derivative in search direction less than 2*options.TolFun"};
      done = true;
    } else if (mz.fcount() > options.max_fun_evals) {
      sum.termination = Termination::MaxFunEvals;
      sum.exit_flag = 0;
      sum.message = {"Maximum number of function evaluations exceeded;", "   increase options.MaxFunEvals"};
      done = true;
    } else if (iter >= options.max_iter) {
      sum.termination = Termination::MaxIter;
      sum.exit_flag = 0;
      sum.message = {"Maximum number of iterations exceeded;", "   increase options.MaxIter"};
      done = true;
    } else if (ls.status == SearchStatus::Failed) {
      sum.termination = Termination::LineSearchFailed;
      sum.exit_flag = 0;
      sum.message = {"RC: Failling with Linesearch ;"};
      done = true;
    }
  }
  say(console, show, " ");
  for (const auto& line : sum.message) {
    say(console, show, line);
  }
  if (f > f_ls) {
    x = x_ls;
    f = f_ls;
    g = g_ls;
  }
  res.x = x;
  res.f = f;
  res.gradient = g;
  sum.iterations = iter;
  sum.func_count = mz.fcount();
  sum.step_size = step;
  sum.first_order_opt = n == 0 ? 0.0 : g.cwiseAbs().maxCoeff();
  return res;
}

}  // namespace tallix::jmvas
