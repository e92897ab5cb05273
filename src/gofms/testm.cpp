// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/testm.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "gof/marray.hpp"
#include "gofms/table_ops.hpp"
#include "gofms/tools.hpp"
#include "stats/independence.hpp"

namespace tallix::gofms {

namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_fit_tolerance = 1e-7;
using stats::k_low_expected;
// A further start replaces the fit of the defined start when its log-likelihood is higher
// by more than this fraction of (1 + |log-likelihood|): far above what the tolerance of
// the passes leaves between two fits of one maximum.
constexpr double k_loglik_gain = 1e-6;
// A model probability below this is taken for zero (the square root of the machine
// epsilon): an observed cell with such an expected count makes Pearson's statistic mean
// nothing.
// Bound and criterion of the EM iterations (they gain little per step near a boundary).
constexpr int k_max_em_iterations = 20'000;
constexpr double k_em_tolerance = 1e-10;
constexpr double k_zero_probability = 1.4901161193847656e-08;

}  // namespace

Mat multimarray(const HistoryMatrix& his, const Vec& eff) {
  assert(eff.size() == his.rows());
  const int K = static_cast<int>(his.cols());
  const int a = his.size() == 0 ? 0 : static_cast<int>(his.maxCoeff());
  if (K < 2 || a <= 0) {
    return Mat::Zero(0, 0);
  }
  // The program's m-array of this one group, laid out as Test M reads it.
  const data::MArray full = gof::marraymsite(his, CountMatrix(eff.cast<Count>()));
  const Index n_rec = static_cast<Index>(K - 1) * a;
  Mat marray = Mat::Zero(n_rec, n_rec + 2);
  for (int t = 0; t < K - 1; ++t) {
    for (int site = 0; site < a; ++site) {
      const Index row = static_cast<Index>(t) * a + site;
      marray(row, 0) = full.r_at(site, t, 0);
      for (int u = t; u < K - 1; ++u) {
        for (int next = 0; next < a; ++next) {
          marray(row, 1 + static_cast<Index>(u) * a + next) = full.m_at(site, next, t, u, 0);
        }
      }
    }
  }
  marray.col(n_rec + 1) = marray.middleCols(1, n_rec).rowwise().sum();
  return marray;
}

MixtureStart init(const Mat& M, int nj) {
  const Index ni = M.rows();
  const Index nk = M.cols();
  MixtureStart s;
  s.A = Mat::Zero(nj, nk);
  s.A.leftCols(nj).setIdentity();
  s.A.rightCols(nk - nj).setConstant(1.0 / nj);
  s.P.resize(ni, nj);
  for (Index j = 0; j < nj; ++j) {
    const double den = 1.0 / (M.col(j).sum() + static_cast<double>(ni));
    for (Index i = 0; i < ni; ++i) {
      s.P(i, j) = (M(i, j) + 1) * den;
    }
  }
  return s;
}

double gof(double lambda, const Vec& observes, const Vec& theoriques) {
  return stats::power_divergence(lambda, observes, theoriques);
}

TestMPooled pool_testm(Mat T, int a, const Console& console, int max_passes, TableLabels labels) {
  using detail::smallest_cell;
  using detail::smallest_other;
  TestMPooled out;
  out.labels = std::move(labels);
  const Index mindim = a + 1;
  Mat E = expvalct(T);
  detail::Cell low = smallest_cell(E);
  bool base = low.row >= T.rows() - a;
  int passes = 0;
  while (E(low.row, low.col) < k_low_expected) {
    if (passes == max_passes) {
      say(console, "pooling stopped after " + std::to_string(max_passes) + " passes: occasion not tested");
      out.stopped = true;
      break;
    }
    ++passes;
    const double by_col = T.col(low.col).sum() / static_cast<double>(T.rows());
    // A low cell in a base row can only be helped by merging columns: base rows are
    // never merged.
    const double by_row = base ? by_col + 1 : T.row(low.row).sum() / static_cast<double>(T.cols());
    bool merge_cols = by_row > by_col;
    if ((merge_cols ? T.cols() : T.rows()) <= mindim) {
      if (base) {
        E.bottomRows(a).setConstant(k_low_expected);
        low = smallest_cell(E);
        base = low.row >= T.rows() - a;
        continue;
      }
      if ((merge_cols ? T.rows() : T.cols()) <= mindim) {
        say(console, "pooling maximal");
        break;
      }
      merge_cols = !merge_cols;
    }
    if (merge_cols) {
      const Index w = smallest_other(T.colwise().sum().transpose(), low.col);
      T.col(low.col) += T.col(w);
      T = detail::without_col(T, w);
      out.labels.merge_cols(low.col, w);
    } else {
      const Index w = smallest_other(T.rowwise().sum(), low.row, a);
      T.row(low.row) += T.row(w);
      T = detail::without_row(T, w);
      out.labels.merge_rows(low.row, w);
    }
    E = expvalct(T);
    low = smallest_cell(E);
    base = low.row >= T.rows() - a;
  }
  out.table = std::move(T);
  return out;
}

namespace {

// How a pass repeated until it changes nothing ended.
enum class Passes { unchanged, changed, bound };

// Repeats pass() (which says whether it changed something) until a pass changes nothing,
// at most max_passes times.
template <typename Pass>
Passes repeat_until_steady(int max_passes, Pass pass) {
  bool changed = false;
  for (int n = 0; n < max_passes; ++n) {
    if (!pass()) {
      return changed ? Passes::changed : Passes::unchanged;
    }
    changed = true;
  }
  return Passes::bound;
}

// Scratch matrices of the probability passes, allocated once per fit.
struct NewtonWork {
  Mat ratio;   // M ./ Q
  Mat ratio2;  // M ./ Q.^2
  Vec next;    // the new probabilities of one base
};

// One damped Newton pass on the category probabilities of base j: each probability moves
// by the Newton step of the log-likelihood, but never below a tenth of its value, then
// the column is normalised. A cell with observations and a model probability of 0 adds
// nothing to the step (its ratio, +Inf, is taken as 0). Returns whether some probability
// moved by more than the tolerance.
bool newton_pass(const Mat& M, const RowVec& totk, Index j, MixtureFit& f, NewtonWork& w) {
  const Index ni = M.rows();
  const Index nk = M.cols();
  w.ratio = M.cwiseQuotient(f.Q);
  w.ratio2 = w.ratio.cwiseQuotient(f.Q);
  w.ratio = (w.ratio.array() == k_inf).select(0.0, w.ratio);
  w.ratio2 = (w.ratio2.array() == k_inf).select(0.0, w.ratio2);
  for (Index i = 0; i < ni; ++i) {
    double gradient = 0;
    double curvature = 0;
    for (Index g = 0; g < nk; ++g) {
      gradient += f.A(j, g) * (w.ratio(i, g) - totk(g));
      curvature += f.A(j, g) * f.A(j, g) * w.ratio2(i, g);
    }
    const double newton = f.P(i, j) + gradient / curvature;
    const double floor = f.P(i, j) / 10;
    w.next(i) = (std::isnan(newton) || newton == k_inf) ? floor : std::max(newton, floor);
  }
  double total = 0;
  for (Index i = 0; i < ni; ++i) {
    total += w.next(i);
  }
  w.next /= total;
  const bool changed = ((w.next - f.P.col(j)).cwiseAbs().array() > k_fit_tolerance).any();
  f.P.col(j) = w.next;
  f.Q = f.P * f.A;
  return changed;
}

// One fixed-point pass on the weights of every mixture (columns nj.. of A): each weight
// moves toward the stationary point of the log-likelihood along its own direction, is
// clipped to [0, 1], and each mixture's weights are normalised. Returns whether some
// weight moved by more than the tolerance.
bool weight_pass(const Mat& M, Index nj, MixtureFit& f, Mat& next) {
  const Index ni = M.rows();
  const Index nm = M.cols() - nj;
  const Mat current = f.A.rightCols(nm);
  for (Index m = 0; m < nm; ++m) {
    const Index g = nj + m;
    for (Index j = 0; j < nj; ++j) {
      double num = 0;
      double den = 0;
      for (Index i = 0; i < ni; ++i) {
        double excess = f.P(i, j) / f.Q(i, g) - 1;
        if (excess == k_inf) {
          excess = -1;
        }
        const double weighted = M(i, g) * excess;
        num += weighted;
        den += weighted * excess;
      }
      double v = current(j, m) + (1 - current(j, m)) * (num / den);
      if (!std::isfinite(v)) {
        v = current(j, m);
      }
      next(j, m) = std::clamp(v, 0.0, 1.0);
    }
    double sum = 0;
    for (Index j = 0; j < nj; ++j) {
      sum += next(j, m);
    }
    next.col(m) /= sum;
  }
  const bool changed = ((next - current).cwiseAbs().array() > k_fit_tolerance).any();
  f.A.rightCols(nm) = next;
  f.Q = f.P * f.A;
  return changed;
}

// The mixture weights of the further starts: for each base, 0.9 and then 0.7 of every
// mixture on it and the rest shared equally by the other bases (with two bases, the
// proportions 0.9, 0.7, 0.3 and 0.1 around the defined start's 0.5).
std::vector<Vec> further_weights(int nj) {
  std::vector<Vec> starts;
  if (nj < 2) {
    return starts;  // one base: every mixture is that base
  }
  for (const double level : {0.9, 0.7}) {
    for (int b = 0; b < nj; ++b) {
      Vec w = Vec::Constant(nj, (1 - level) / (nj - 1));
      w(b) = level;
      starts.push_back(w);
    }
  }
  return starts;
}

// The fit reached by the EM algorithm from the defined start: every mixture animal is
// shared among the bases in proportion to A(j, g) P(i, j) / Q(i, g), then P and A are
// the proportions of these shares. Each iteration raises the likelihood and no weight
// or probability that is positive ever becomes 0, so it cannot stop on a boundary where
// the likelihood still rises; it moves slowly, hence the bound on its iterations.
// converged is false when the bound is reached before the estimates settle.
MixtureFit em_fit(const Mat& M, int nj) {
  const Index ni = M.rows();
  const Index nk = M.cols();
  const RowVec totk = M.colwise().sum();
  MixtureStart start = init(M, nj);
  MixtureFit f;
  f.P = std::move(start.P);
  f.A = std::move(start.A);
  f.Q = f.P * f.A;
  f.converged = false;
  Mat P(ni, nj);
  Mat A = f.A;
  for (int iteration = 0; iteration < k_max_em_iterations; ++iteration) {
    throw_if_stop_requested();
    P = M.leftCols(nj);
    for (Index g = nj; g < nk; ++g) {
      for (Index j = 0; j < nj; ++j) {
        double share = 0;
        for (Index i = 0; i < ni; ++i) {
          if (M(i, g) != 0 && f.Q(i, g) > 0) {
            const double part = M(i, g) * f.A(j, g) * f.P(i, j) / f.Q(i, g);
            P(i, j) += part;
            share += part;
          }
        }
        A(j, g) = totk(g) > 0 ? share / totk(g) : f.A(j, g);
      }
    }
    for (Index j = 0; j < nj; ++j) {
      const double total = P.col(j).sum();
      if (total > 0) {
        P.col(j) /= total;
      } else {
        P.col(j) = f.P.col(j);
      }
    }
    const double change = std::max((P - f.P).cwiseAbs().maxCoeff(), (A - f.A).cwiseAbs().maxCoeff());
    f.P = P;
    f.A = A;
    f.Q = f.P * f.A;
    if (change < k_em_tolerance) {
      f.converged = true;
      break;
    }
  }
  return f;
}

}  // namespace

MixtureFit fit_mixture_from(const Mat& M, int nj, MixtureStart start, int max_passes, int max_rounds) {
  const RowVec totk = M.colwise().sum();
  MixtureFit fit;
  fit.P = std::move(start.P);
  fit.A = std::move(start.A);
  fit.Q = fit.P * fit.A;
  NewtonWork work{Mat(M.rows(), M.cols()), Mat(M.rows(), M.cols()), Vec(M.rows())};
  Mat next_weights(nj, M.cols() - nj);

  for (int round = 0;; ++round) {
    if (round == max_rounds) {
      fit.converged = false;
      break;
    }
    // Damped Newton passes on the probabilities of each base in turn.
    bool moved = false;
    for (Index j = 0; j < nj; ++j) {
      const Passes p = repeat_until_steady(max_passes, [&] { return newton_pass(M, totk, j, fit, work); });
      if (p == Passes::bound) {
        fit.converged = false;
        break;
      }
      moved = moved || p == Passes::changed;
    }
    if (!fit.converged || !moved) {
      break;
    }
    // Fixed-point passes on the mixture weights; when they do not move at once, the fit
    // is where it stays.
    const Passes p = repeat_until_steady(max_passes, [&] { return weight_pass(M, nj, fit, next_weights); });
    if (p == Passes::bound) {
      fit.converged = false;
      break;
    }
    if (p == Passes::unchanged) {
      break;
    }
  }
  return fit;
}

MixtureFit fit_mixture(const Mat& M, int nj, int max_passes, int max_rounds) {
  return fit_mixture_from(M, nj, init(M, nj), max_passes, max_rounds);
}

double mixture_loglik(const Mat& M, const Mat& Q) {
  double sum = 0;
  for (Index g = 0; g < M.cols(); ++g) {
    for (Index i = 0; i < M.rows(); ++i) {
      if (M(i, g) != 0) {
        sum += M(i, g) * std::log(Q(i, g));
      }
    }
  }
  return sum;
}

MixtureFit best_mixture_fit(const Mat& M, int nj, int max_passes, int max_rounds) {
  MixtureFit best = fit_mixture(M, nj, max_passes, max_rounds);
  best.loglik = mixture_loglik(M, best.Q);
  const double defined_loglik = best.loglik;
  // Only a clearly higher maximum replaces the defined start's fit: where both reach the
  // same one, the defined start's digits stay.
  auto keep_if_higher = [&](MixtureFit f, std::string how) {
    f.loglik = mixture_loglik(M, f.Q);
    // A fit that gives an observed cell probability 0 (-Inf, or NaN) loses to any other.
    const bool higher = std::isfinite(best.loglik)
                            ? f.loglik > best.loglik + k_loglik_gain * (1 + std::abs(best.loglik))
                            : f.loglik > -k_inf;
    if (higher) {
      f.found_by = std::move(how);
      f.defined_loglik = defined_loglik;
      best = std::move(f);
    }
  };
  for (const Vec& w : further_weights(nj)) {
    MixtureStart start = init(M, nj);
    start.A.rightCols(M.cols() - nj).colwise() = w;
    MixtureFit f = fit_mixture_from(M, nj, std::move(start), max_passes, max_rounds);
    if (f.converged) {
      std::string how = "the fit from mixture proportions";
      for (Index j = 0; j < w.size(); ++j) {
        how += " " + num2str(w(j));
      }
      keep_if_higher(std::move(f), std::move(how));
    }
  }
  // Its likelihood is what it is, converged or not: a slow end still counts.
  keep_if_higher(em_fit(M, nj), "the EM fit from the defined start");
  return best;
}

std::optional<ZeroExpectedCell> zero_expected_cell(const Mat& M, const Mat& Q) {
  for (Index g = 0; g < M.cols(); ++g) {
    for (Index i = 0; i < M.rows(); ++i) {
      if (M(i, g) > 0 && !(Q(i, g) >= k_zero_probability)) {
        return ZeroExpectedCell{i, g, M(i, g), M.col(g).sum() * Q(i, g)};
      }
    }
  }
  return std::nullopt;
}

namespace {

results::Component unavailable(int t, std::string why) {
  results::Component row;
  row.occasion = t;
  row.note = std::move(why);
  return row;
}

constexpr const char* k_missing_basis =
    "unavailable: at least one basis is missing (no animal released at this occasion in some site was seen "
    "again)";

// Names of the rows and columns of Test M's table at occasion t: the mixtures (animals
// released before t, by site), the bases (released at t, by site), and the occasion and
// site of the next capture after t.
TableLabels testm_labels(const Mat& table, int t, int a) {
  TableLabels labels;
  for (int i = 1; i <= a; ++i) {
    labels.rows.push_back("released before " + std::to_string(t) + " in site " + std::to_string(i));
  }
  for (int i = 1; i <= a; ++i) {
    labels.rows.push_back("released at " + std::to_string(t) + " in site " + std::to_string(i));
  }
  for (Index c = 0; c < table.cols(); ++c) {
    labels.cols.push_back("occasion " + std::to_string(t + 1 + static_cast<int>(c / a)) + " site " +
                          std::to_string(static_cast<int>(c % a) + 1));
  }
  return labels;
}

std::string further_start_note(int t, const MixtureFit& fit) {
  return "occasion " + num2str(t) + ": " + fit.found_by + " reached a higher likelihood than the fit from the " +
         "defined start (log-likelihood " + num2str(fit.loglik) + " against " + num2str(fit.defined_loglik) +
         "); it is kept";
}

std::string not_computable_note(int t, const ZeroExpectedCell& cell) {
  return "Test M not computable at occasion " + num2str(t) + ": the fitted expected count of a cell holding " +
         num2str(cell.observed) + " animal(s) (category " + num2str(static_cast<double>(cell.category + 1)) +
         ", group " + num2str(static_cast<double>(cell.group + 1)) + ") is numerically zero (" +
         num2str(cell.expected) + ")";
}

}  // namespace

results::Component testm_component(const Mat& M, int nj, const MixtureFit& fit, int t, const Console& console) {
  if (!fit.converged) {
    say(console, "the fit did not converge at occasion " + num2str(t));
  }
  if (!fit.found_by.empty()) {
    say(console, further_start_note(t, fit));
  }
  if (const auto cell = zero_expected_cell(M, fit.Q)) {
    const std::string why = not_computable_note(t, *cell);
    say(console, why);
    return unavailable(t, why);
  }
  const Index nk = M.cols();
  const Index ni = M.rows();
  const RowVec totk = M.colwise().sum();
  const Mat E = fit.Q.array().rowwise() * totk.array();
  const double df = static_cast<double>(nk - nj) * static_cast<double>(ni - nj);
  const double x2 = gof(1, M.reshaped(), E.reshaped());
  results::Component row;
  row.statistic = x2;
  row.p = 1 - chisquared_prob(x2, df);
  row.df = df;
  row.occasion = t;
  row.method = results::Method::Asymptotic;
  // Observed and expected as the pooled table lays them out: one row per group, the
  // mixtures (the columns of M after the bases) first, then the bases.
  row.observed.resize(nk, ni);
  row.observed.topRows(nk - nj) = M.rightCols(nk - nj).transpose();
  row.observed.bottomRows(nj) = M.leftCols(nj).transpose();
  row.expected.resize(nk, ni);
  row.expected.topRows(nk - nj) = E.rightCols(nk - nj).transpose();
  row.expected.bottomRows(nj) = E.leftCols(nj).transpose();
  if (!fit.converged) {
    row.note = "the fit of the mixture did not converge";
  }
  return row;
}

Mat testm_table(const Mat& marray, int t, int a) {
  const Index n_rec = marray.cols() - 2;
  const int K = static_cast<int>(n_rec / a) + 1;
  // Releases at occasions 1..t recaptured after t: rows of occasion t are the bases,
  // the other occasions are added together into the mixtures.
  Mat table = Mat::Zero(Index{2} * a, Index{K - t} * a);
  for (int r = 1; r <= t; ++r) {
    const Mat block = marray.block(static_cast<Index>(r - 1) * a, 1 + static_cast<Index>(t - 1) * a, a,
                                   n_rec - static_cast<Index>(t - 1) * a);
    if (r < t) {
      table.topRows(a) += block;
    } else {
      table.bottomRows(a) = block;
    }
  }
  return table;
}

bool basis_missing(const Mat& table, int a) { return (table.bottomRows(a).rowwise().sum().array() == 0).any(); }

results::Component test_mixture_table(const Mat& table, int a, int t, TableLabels labels, const Console& console) {
  const TestMPooled pooled = pool_testm(table, a, console, k_max_testm_pooling_passes, std::move(labels));
  if (pooled.stopped) {
    return unavailable(t, "unavailable: pooling reached its bound of passes");
  }
  const Mat& T = pooled.table;
  const Index nk = T.rows();
  const Index ni = T.cols();
  say(console, join_trimmed({"occasion :", num2str(t), ", last column : 1 for basis and 0 for mixture "}));
  Mat data(nk, ni + 1);
  data.leftCols(ni) = T;
  data.col(ni).setZero();
  data.col(ni).tail(a).setOnes();
  show_matrix(console, "data", data);

  // Groups as columns, the bases first.
  Mat M(ni, nk);
  M.leftCols(a) = T.bottomRows(a).transpose();
  M.rightCols(nk - a) = T.topRows(nk - a).transpose();
  results::Component row = testm_component(M, a, best_mixture_fit(M, a), t, console);
  if (row.observed.size() == 0) {
    row.observed = T;  // not computable: the table still shows why
  }
  row.row_labels = pooled.labels.rows;
  row.column_labels = pooled.labels.cols;
  const std::string merged = pooled.labels.note();
  if (!merged.empty()) {
    if (row.method == results::Method::Asymptotic) {
      row.method = results::Method::Pooled;
    }
    row.note = row.note.empty() ? merged : merged + "; " + row.note;
  }
  return row;
}

results::Component unavailable_occasion(int t, std::string why) { return unavailable(t, std::move(why)); }

Components testmbis(const GroupView& view, const Console& console) {
  assert(view.nc == view.his.cols());
  Components sta;
  const int K = static_cast<int>(view.his.cols());
  const int a = view.his.size() == 0 ? 0 : static_cast<int>(view.his.maxCoeff());
  if (K < 4) {
    return sta;
  }
  if (a == 0) {
    // No capture at all: no occasion has a basis.
    for (int t = 2; t <= K - 2; ++t) {
      say(console, "unavailable, at least one basis is missing, at occasion " + num2str(t));
      sta.push_back(unavailable(t, k_missing_basis));
    }
    return sta;
  }
  const Mat marray = multimarray(view.his, view.eff);
  for (int t = 2; t <= K - 2; ++t) {
    const Mat table = testm_table(marray, t, a);
    if (basis_missing(table, a)) {
      say(console, "unavailable, at least one basis is missing, at occasion " + num2str(t));
      sta.push_back(unavailable(t, k_missing_basis));
      continue;
    }
    sta.push_back(test_mixture_table(table, a, t, testm_labels(table, t, a), console));
  }
  return sta;
}

}  // namespace tallix::gofms
