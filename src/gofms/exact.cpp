#include "gofms/exact.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace tallix::gofms {

CellIndex orrind(Index k, Index R) {
  assert(R >= 2 && k >= 0);
  return {k % (R - 1), k / (R - 1)};
}

CellRange orrluij(const Vec& z, Index i, Index j, Index R, const Vec& nr, const RowVec& nc, double N) {
  const Index rows = R - 1;
  const auto Y = [&](Index a, Index b) { return z(b * rows + a); };
  double sij = 0;
  double sr = 0;
  for (Index a = 0; a < i; ++a) {
    sij += Y(a, j);
    sr += nr(a);
  }
  double tij = 0;
  double sc = 0;
  for (Index b = 0; b < j; ++b) {
    tij += Y(i, b);
    sc += nc(b);
  }
  double ss = 0;
  for (Index b = 0; b < j; ++b) {
    for (Index a = 0; a < i; ++a) {
      ss += Y(a, b);
    }
  }
  const double trav1 = nc(j) - sij;
  const double trav3 = nr(i) - tij;
  const double trav2 = sr + sc - ss - N;
  return {std::max(0.0, trav1 + trav3 + trav2), std::min(trav1, trav3)};
}

Mat orrcomplete(const Mat& Y, const Vec& nr, const RowVec& nc, double N) {
  const Index R = Y.rows() + 1;
  const Index C = Y.cols() + 1;
  Mat T(R, C);
  T.topLeftCorner(R - 1, C - 1) = Y;
  for (Index j = 0; j < C - 1; ++j) {
    T(R - 1, j) = nc(j) - Y.col(j).sum();
  }
  for (Index i = 0; i < R - 1; ++i) {
    T(i, C - 1) = nr(i) - Y.row(i).sum();
  }
  T(R - 1, C - 1) = 0;
  T(R - 1, C - 1) = N - T.sum();
  return T;
}

namespace {

// Log-probabilities of tables with fixed margins, through a table of log n!.
class TableProbability {
 public:
  TableProbability(const Vec& nr, const RowVec& nc, double N) : m_logfact(static_cast<size_t>(N) + 1, 0.0) {
    // log n! as a running sum of logarithms, as the p-value has always been computed.
    for (size_t n = 1; n < m_logfact.size(); ++n) {
      m_logfact[n] = m_logfact[n - 1] + std::log(static_cast<double>(n));
    }
    double rows = 0;
    for (Index i = 0; i < nr.size(); ++i) {
      rows += lf(nr(i));
    }
    double cols = 0;
    for (Index j = 0; j < nc.size(); ++j) {
      cols += lf(nc(j));
    }
    m_const = (rows + cols) - lf(N);
  }

  double operator()(const Mat& T) const {
    double s = 0;
    for (Index j = 0; j < T.cols(); ++j) {
      double col = 0;
      for (Index i = 0; i < T.rows(); ++i) {
        col += lf(T(i, j));
      }
      s += col;
    }
    return std::exp(m_const - s);
  }

 private:
  double lf(double n) const { return m_logfact[static_cast<size_t>(n)]; }

  std::vector<double> m_logfact;
  double m_const = 0;
};

}  // namespace

ExactResult orrexactgn(const Mat& X, std::int64_t max_tables) {
  assert(X.rows() >= 2 && X.cols() >= 2);
  const RowVec nc = X.colwise().sum();
  const Vec nr = X.rowwise().sum();
  if ((nc.array() == 0).any() || (nr.array() == 0).any()) {
    return {0, 0, true};
  }
  const Index R = X.rows();
  const Index C = X.cols();
  const double N = nc.sum();
  const Index m = (R - 1) * (C - 1);
  const TableProbability prob(nr, nc, N);
  const double fisher_x = prob(X);

  Vec z = Vec::Zero(m);
  const auto bounds = [&](Index k) {
    const CellIndex ij = orrind(k, R);
    return orrluij(z, ij.i, ij.j, R, nr, nc, N);
  };
  for (Index k = 0; k < m; ++k) {
    z(k) = bounds(k).lower;
  }

  // Odometer over the free cells, the last one turning fastest; z(k) is raised first,
  // so the last cell starts one below its lower bound to produce the start table.
  Index k = m - 1;
  z(k) -= 1;
  double pf = 0;
  std::int64_t tables = 0;
  while (k >= 0) {
    z(k) += 1;
    if (z(k) <= bounds(k).upper) {
      for (Index j = k + 1; j < m; ++j) {
        z(j) = bounds(j).lower;
      }
      k = m - 1;
      if (tables == max_tables) {
        return {0, static_cast<double>(m), false};
      }
      ++tables;
      const double p = prob(orrcomplete(z.reshaped(R - 1, C - 1), nr, nc, N));
      if (p <= fisher_x) {
        pf += p;
      }
    } else {
      --k;
    }
  }
  return {pf, static_cast<double>(m), true};
}

}  // namespace tallix::gofms
