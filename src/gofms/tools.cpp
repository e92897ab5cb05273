#include "gofms/tools.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "common/stats.hpp"
#include "gof/contingency.hpp"

namespace tallix::gofms {

namespace {
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
}  // namespace

double khisquare(double x, double df) {
  if (df == 0) {
    return k_nan;
  }
  return chi2_upper_tail(x, df);
}

double chisquared_prob(double X2, double v) {
  if (std::isnan(X2) || std::isnan(v) || v <= 0) {
    return k_nan;
  }
  if (X2 <= 0) {
    return 0.0;
  }
  return gamma_p(v / 2, X2 / 2);
}

ChiResult chi2(const Mat& M) {
  const RowVec MC = M.colwise().sum();
  const Vec ML = M.rowwise().sum();
  std::vector<Index> r;
  std::vector<Index> c;
  for (Index i = 0; i < M.rows(); ++i) {
    if (ML(i) > 0) {
      r.push_back(i);
    }
  }
  for (Index j = 0; j < M.cols(); ++j) {
    if (MC(j) > 0) {
      c.push_back(j);
    }
  }
  ChiResult res;
  if (r.empty() || c.empty()) {
    return res;
  }
  const double df = static_cast<double>(r.size() - 1) * static_cast<double>(c.size() - 1);
  if (df == 0) {
    return res;
  }
  const double N = MC.sum();
  // Column by column, then the column sums: the order in which the statistic was always
  // accumulated, so that listings do not move in the last digit.
  double chi = 0;
  for (Index j : c) {
    double col = 0;
    for (Index i : r) {
      const double T = ML(i) * MC(j) / N;
      const double D = M(i, j) - T;
      col += D * D / T;
    }
    chi += col;
  }
  res.statistic = chi;
  res.p_value = khisquare(chi, df);
  res.df = df;
  return res;
}

Mat expvalct(const Mat& M) {
  const double T = M.sum();
  if (T == 0) {
    return M;
  }
  const Vec ML = M.rowwise().sum();
  const RowVec MC = M.colwise().sum();
  return (ML * MC) / T;
}

double orrinvchi2(double P, double df) { return gof::invchi2(P, df); }

GroupedHistories group_data_g(const HistoryMatrix& X, const Vec& effX, const std::vector<int>& s) {
  assert(effX.size() == X.rows());
  const Index n = X.rows();
  const Index K = X.cols();
  std::vector<Index> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), Index{0});
  std::stable_sort(order.begin(), order.end(), [&](Index a, Index b) {
    for (int col : s) {
      if (X(a, col) != X(b, col)) {
        return X(a, col) < X(b, col);
      }
    }
    return false;
  });
  const auto same = [&](Index a, Index b) {
    return K == 0 || std::memcmp(X.row(a).data(), X.row(b).data(), sizeof(std::int32_t) * K) == 0;
  };

  std::vector<Index> src;
  std::vector<double> cnt;
  size_t i = 0;
  while (i < order.size()) {
    size_t j = i + 1;
    while (j < order.size() && same(order[i], order[j])) {
      ++j;
    }
    double pos = 0;
    double neg = 0;
    for (size_t r = i; r < j; ++r) {
      const double c = effX(order[r]);
      if (c > 0) {
        pos += c;
      } else if (c < 0) {
        neg += c;
      }
    }
    if (pos != 0) {
      src.push_back(order[i]);
      cnt.push_back(pos);
    }
    if (neg != 0) {
      src.push_back(order[i]);
      cnt.push_back(neg);
    }
    i = j;
  }
  GroupedHistories out;
  out.Y.resize(static_cast<Index>(src.size()), K);
  out.effY.resize(static_cast<Index>(src.size()));
  for (size_t r = 0; r < src.size(); ++r) {
    out.Y.row(static_cast<Index>(r)) = X.row(src[r]);
    out.effY(static_cast<Index>(r)) = cnt[r];
  }
  return out;
}

}  // namespace tallix::gofms
