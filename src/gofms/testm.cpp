#include "gofms/testm.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/text.hpp"
#include "gofms/captures.hpp"
#include "gofms/table_ops.hpp"
#include "gofms/tools.hpp"

namespace tallix::gofms {

namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_fit_tolerance = 1e-7;
constexpr double k_low_expected = 2.0;

}  // namespace

Mat multimarray(const HistoryMatrix& his, const Vec& eff) {
  assert(eff.size() == his.rows());
  const int K = static_cast<int>(his.cols());
  const int a = his.size() == 0 ? 0 : static_cast<int>(his.maxCoeff());
  if (K < 2 || a <= 0) {
    return Mat::Zero(0, 0);
  }
  const Index n_rec = static_cast<Index>(K - 1) * a;
  Mat marray = Mat::Zero(n_rec, n_rec + 2);
  detail::Captures captures(K);
  const std::vector<int>& occ = captures.occ();
  const std::vector<int>& site = captures.site();
  for (Index i = 0; i < his.rows(); ++i) {
    const double c = eff(i);
    if (c == 0) {
      continue;
    }
    captures.read(his.row(i).data());
    const size_t nc = captures.count();
    const double w = std::abs(c);
    for (size_t q = 0; q < nc; ++q) {
      if (occ[q] >= K - 1) {
        break;  // releases at the last occasion are never followed
      }
      const Index row = static_cast<Index>(occ[q]) * a + (site[q] - 1);
      const bool followed = q + 1 < nc;
      marray(row, 0) += followed ? w : std::max(c, 0.0);
      if (followed) {
        marray(row, 1 + static_cast<Index>(occ[q + 1] - 1) * a + (site[q + 1] - 1)) += w;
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
  assert(observes.size() == theoriques.size());
  const bool zero_obs = (observes.array() == 0).any();
  const bool zero_exp = (theoriques.array() == 0).any();
  double sum = 0;
  for (Index i = 0; i < observes.size(); ++i) {
    const double O = observes(i);
    const double E = theoriques(i);
    if ((zero_obs && O == 0) || (!zero_obs && zero_exp && E == 0)) {
      continue;
    }
    sum += lambda == 0 ? O * std::log(O / E) : O * (std::pow(O / E, lambda) - 1);
  }
  return lambda == 0 ? 2 * sum : 2 / (lambda * (lambda + 1)) * sum;
}

TestMPooled pool_testm(Mat T, int a, const Console& console, int max_passes) {
  using detail::smallest_cell;
  using detail::smallest_other;
  TestMPooled out;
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
    } else {
      const Index w = smallest_other(T.rowwise().sum(), low.row, a);
      T.row(low.row) += T.row(w);
      T = detail::without_row(T, w);
    }
    E = expvalct(T);
    low = smallest_cell(E);
    base = low.row >= T.rows() - a;
  }
  out.table = std::move(T);
  return out;
}

MixtureFit fit_mixture(const Mat& M, int nj, int max_passes, int max_rounds) {
  const Index ni = M.rows();
  const Index nk = M.cols();
  const Index nm = nk - nj;
  const RowVec totk = M.colwise().sum();
  MixtureStart start = init(M, nj);
  MixtureFit fit;
  fit.P = std::move(start.P);
  fit.A = std::move(start.A);
  Mat& P = fit.P;
  Mat& A = fit.A;
  Mat Q = P * A;

  Mat r1(ni, nk);
  Mat r2(ni, nk);
  Vec tp(ni);
  Mat tempo(ni, 1);
  Mat ta(nj, nm);

  bool fini = false;
  int rounds = 0;
  while (!fini) {
    if (rounds == max_rounds) {
      fit.converged = false;
      break;
    }
    ++rounds;
    fini = true;
    // Damped Newton passes on the probabilities of each base in turn.
    for (Index j = 0; j < nj && fit.converged; ++j) {
      bool change = true;
      for (int pass = 0; change; ++pass) {
        if (pass == max_passes) {
          fit.converged = false;
          break;
        }
        r1 = M.cwiseQuotient(Q);
        r2 = r1.cwiseQuotient(Q);
        r1 = (r1.array() == k_inf).select(0.0, r1);
        r2 = (r2.array() == k_inf).select(0.0, r2);
        for (Index i = 0; i < ni; ++i) {
          double nums = 0;
          double dens = 0;
          for (Index g = 0; g < nk; ++g) {
            nums += A(j, g) * (r1(i, g) - totk(g));
            dens += A(j, g) * A(j, g) * r2(i, g);
          }
          const double normal = P(i, j) + nums / dens;
          const double defaut = P(i, j) / 10;
          tp(i) = (std::isnan(normal) || normal == k_inf) ? defaut : std::max(normal, defaut);
        }
        double total = 0;
        for (Index i = 0; i < ni; ++i) {
          total += tp(i);
        }
        tp /= total;
        change = ((tp - P.col(j)).cwiseAbs().array() > k_fit_tolerance).any();
        P.col(j) = tp;
        Q = P * A;
        if (change) {
          fini = false;
        }
      }
    }
    if (!fit.converged) {
      break;
    }
    if (fini) {
      break;
    }
    // Fixed-point passes on the mixture weights.
    fini = true;
    bool change = true;
    for (int pass = 0; change; ++pass) {
      if (pass == max_passes) {
        fit.converged = false;
        break;
      }
      const Mat shrunk = A.rightCols(nm);
      for (Index m = 0; m < nm; ++m) {
        const Index g = nj + m;
        for (Index j = 0; j < nj; ++j) {
          double num = 0;
          double den = 0;
          for (Index i = 0; i < ni; ++i) {
            double t = P(i, j) / Q(i, g) - 1;
            if (t == k_inf) {
              t = -1;
            }
            const double t2 = M(i, g) * t;
            num += t2;
            den += t2 * t;
          }
          const double S = num / den;
          double v = shrunk(j, m) + (1 - shrunk(j, m)) * S;
          if (!std::isfinite(v)) {
            v = shrunk(j, m);
          }
          ta(j, m) = std::clamp(v, 0.0, 1.0);
        }
        double sum = 0;
        for (Index j = 0; j < nj; ++j) {
          sum += ta(j, m);
        }
        ta.col(m) /= sum;
      }
      change = ((ta - shrunk).cwiseAbs().array() > k_fit_tolerance).any();
      A.rightCols(nm) = ta;
      Q = P * A;
      if (change) {
        fini = false;
      }
    }
    if (!fit.converged) {
      break;
    }
  }
  fit.Q = std::move(Q);
  return fit;
}

namespace {

TestMRow unavailable(int t) {
  TestMRow row;
  row.occasion = t;
  return row;
}

}  // namespace

TestMTable testmbis(const GroupView& view, const Console& console) {
  assert(view.nc == view.his.cols());
  TestMTable sta;
  const int K = static_cast<int>(view.his.cols());
  const int a = view.his.size() == 0 ? 0 : static_cast<int>(view.his.maxCoeff());
  if (K < 4) {
    return sta;
  }
  if (a == 0) {
    // No capture at all: no occasion has a basis.
    for (int t = 2; t <= K - 2; ++t) {
      say(console, "unavailable, at least one basis is missing, at occasion " + num2str(t));
      sta.push_back(unavailable(t));
    }
    return sta;
  }
  const Mat marray = multimarray(view.his, view.eff);
  const Index n_rec = static_cast<Index>(K - 1) * a;
  for (int t = 2; t <= K - 2; ++t) {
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
    if ((table.bottomRows(a).rowwise().sum().array() == 0).any()) {
      say(console, "unavailable, at least one basis is missing, at occasion " + num2str(t));
      sta.push_back(unavailable(t));
      continue;
    }
    const TestMPooled pooled = pool_testm(table, a, console);
    if (pooled.stopped) {
      sta.push_back(unavailable(t));
      continue;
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
    const MixtureFit fit = fit_mixture(M, a);
    if (!fit.converged) {
      say(console, "the fit did not converge at occasion " + num2str(t));
    }
    const RowVec totk = M.colwise().sum();
    const Mat E = fit.Q.array().rowwise() * totk.array();
    const double df = static_cast<double>(nk - a) * static_cast<double>(ni - a);
    const double x2 = gof(1, M.reshaped(), E.reshaped());
    sta.push_back({x2, 1 - chisquared_prob(x2, df), df, t});
  }
  return sta;
}

Lines strtmtec(int gg, const TestMTable& testm) {
  Lines out;
  out.push_back("TEST M, group =" + num2str(gg));
  out.emplace_back(
      "========== Summary of TestM results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========");
  for (const auto& r : testm) {
    out.push_back(format_values("%7.3f", {r.statistic, r.p_value, r.df, static_cast<double>(r.occasion)}));
  }
  out.emplace_back("------------- sum of Test M(sta, pval, df) ----------------------------------");
  const ComponentSum sum = sum_components(testm);
  out.push_back(format_values("%7.3f", {sum.statistic, sum.p_value, sum.df}));
  return out;
}

}  // namespace tallix::gofms
