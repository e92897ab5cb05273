// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/likelihood.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "common/stats.hpp"
#include "fixtures.hpp"
#include "jmvas/hessian.hpp"
#include "jmvas/simulate.hpp"
#include "jmvas/uniform.hpp"
#include "test_util.hpp"

namespace tallix::jmvas {
namespace {

using test::group_of;

// A fit context on a literal single-site m-array (rows = release occasions).
FitContext single_site_context(const Vec& m, const Vec& never, int K) {
  FitContext ctx;
  ctx.ns = 1;
  ctx.nc = K;
  ctx.model = Model::AS;
  ctx.counts = model_counts(1, K, Model::AS);
  ctx.data.R = Mat::Zero(1, K - 1);
  ctx.data.m = m;
  ctx.data.never = never;
  ctx.data.first_row.assign(static_cast<size_t>(K - 1), -1);
  ctx.data.last_column.assign(static_cast<size_t>(K - 1), K - 2);
  for (Index k = 0; k < m.size(); ++k) {
    if (m(k) != 0) ctx.counted_cells.push_back(k);
  }
  for (Index k = 0; k < never.size(); ++k) {
    if (never(k) != 0) ctx.counted_never.push_back(k);
  }
  return ctx;
}

double logit_of(double p) { return std::log(p / (1 - p)); }

Vec gradient_at(const FitContext& ctx, const Vec& b) {
  Vec g;
  DevianceEvaluator(ctx).deviance_and_gradient(b, g);
  return g;
}

// lambda of the cells chosen (the others 0) and chi at the biological vector B.
Vec lambda_of(const FitContext& ctx, const Vec& B, Cells cells) {
  Vec lam = Vec::Zero(ctx.ns * ctx.ns * ctx.ncell());
  Vec work(ctx.ns * ctx.ns);
  cell_probabilities(ctx, B.data(), cells, lam.data(), work.data());
  return lam;
}
Vec chi_of(const FitContext& ctx, const Vec& B) {
  Vec chi(ctx.ns * ctx.T());
  never_seen_probabilities(ctx, B.data(), chi.data());
  return chi;
}

TEST(Deviance, SingleSiteIsTheCormackJollySeberLikelihood) {
  // m-array with K = 4: row 0 = [10 4 2], never 7; row 1 = [8 3], never 5; row 2 = [6], never 9.
  Vec m(6);
  m << 10, 4, 2, 8, 3, 6;
  Vec never(3);
  never << 7, 5, 9;
  const FitContext ctx = single_site_context(m, never, 4);
  const double phi[3] = {0.8, 0.7, 0.6};
  const double p[3] = {0.5, 0.4, 1.0};  // capture at occasions 2, 3, 4; the last is fixed
  Vec b(5);
  b << logit_of(phi[0]), logit_of(phi[1]), logit_of(phi[2]), logit_of(p[0]), logit_of(p[1]);

  // Cell (i, j): survive intervals i..j, missed at occasions i+1..j, caught at j+1.
  double loglik = 0;
  Index cell = 0;
  for (int i = 0; i < 3; ++i) {
    double seen = 0;
    for (int j = i; j < 3; ++j) {
      double lam = p[j];
      for (int k = i; k <= j; ++k) lam *= phi[k];
      for (int k = i; k < j; ++k) lam *= 1 - p[k];
      loglik += m(cell++) * std::log(lam);
      seen += lam;
    }
    loglik += never(i) * std::log(1 - seen);
  }
  EXPECT_CLOSE(deviance_at(ctx, b), -2 * loglik, 1e-12);
}

TEST(Deviance, OneIntervalCellsAreTheTransitions) {
  // K = 2: the last capture is certain, so lambda(r, u) = phi(r, u) and chi(r) = 1 - sum_u phi(r, u).
  const gofms::GroupView g = group_of({{"12", 1}, {"21", 1}, {"10", 1}});
  const FitContext ctx = make_fit_context(g, Model::AS, {});
  Vec b(4);
  b << 0.2, -0.4, 0.7, 0.1;
  const Vec B = biological_vector(ctx, b);
  EXPECT_TRUE(lambda_of(ctx, B, Cells::UpToRowBound).isApprox(B.head(4), 1e-15));
  EXPECT_NEAR(chi_of(ctx, B)(0), 1 - B(0) - B(2), 1e-15);
  EXPECT_NEAR(chi_of(ctx, B)(1), 1 - B(1) - B(3), 1e-15);
}

TEST(Deviance, RowBoundLeavesUncountedCellsOut) {
  const gofms::GroupView g = group_of({{"1100", 1}, {"0011", 1}});
  const FitContext ctx = make_fit_context(g, Model::AS, {});
  const Vec B = biological_vector(ctx, Vec::Constant(ctx.nfree(), 0.3));
  const Vec bounded = lambda_of(ctx, B, Cells::UpToRowBound);
  const Vec full = lambda_of(ctx, B, Cells::All);
  // Rows 0 and 1 stop at their diagonal cells (0 and 3): cells 1, 2 and 4 are beyond.
  for (Index k : {1, 2, 4}) {
    EXPECT_EQ(bounded(k), 0);
    EXPECT_GT(full(k), 0);
  }
  for (Index k : {0, 3, 5}) {
    EXPECT_EQ(bounded(k), full(k));
  }
}

TEST(Deviance, AsAndJmvAgreeWhenCaptureIgnoresThePreviousSite) {
  const gofms::GroupView g = simulate(make_design(3, 5, Model::AS, 40, 5), 6);
  const FitContext as = make_fit_context(g, Model::AS, {});
  const FitContext jmv = make_fit_context(g, Model::JMV, {});
  Uniform53 rng(3);
  Vec b_as(as.nfree());
  for (Index i = 0; i < b_as.size(); ++i) b_as(i) = 2 * rng.next() - 1;
  Vec b_jmv(jmv.nfree());
  b_jmv.head(as.counts.nphi) = b_as.head(as.counts.nphi);
  const int s = 3;
  for (int t = 0; t + 1 < as.T(); ++t) {
    for (int u = 0; u < s; ++u) {
      for (int r = 0; r < s; ++r) {
        b_jmv(jmv.counts.nphi + r + s * u + s * s * t) = b_as(as.counts.nphi + u + s * t);
      }
    }
  }
  EXPECT_CLOSE(deviance_at(jmv, b_jmv), deviance_at(as, b_as), 1e-13);
}

// Data of the gradient checks: simulated histories plus animals removed at capture.
gofms::GroupView gradient_data(int s, Model model) {
  gofms::GroupView g = simulate(make_design(s, 5, model, 30, 11), 12);
  const Index n = g.his.rows();
  g.his.conservativeResize(n + 1, Eigen::NoChange);
  g.eff.conservativeResize(n + 1);
  g.his.row(n) << 1, 0, s, s, 0;
  g.eff(n) = -2;
  return g;
}

TEST(Gradient, AgreesWithCentralDifferencesOfTheDeviance) {
  for (int s = 1; s <= 3; ++s) {
    for (Model model : {Model::AS, Model::JMV}) {
      const FitContext ctx = make_fit_context(gradient_data(s, model), model, {});
      Uniform53 rng(static_cast<std::uint32_t>(100 + s));
      Vec b(ctx.nfree());
      for (Index i = 0; i < b.size(); ++i) b(i) = 2 * rng.next() - 1;
      const Vec g = gradient_at(ctx, b);
      ASSERT_EQ(g.size(), ctx.nfree());
      Vec fd(b.size());
      for (Index i = 0; i < b.size(); ++i) {
        const double h = 1e-5 * std::max(1.0, std::abs(b(i)));
        Vec bp = b;
        Vec bm = b;
        bp(i) += h;
        bm(i) -= h;
        fd(i) = (deviance_at(ctx, bp) - deviance_at(ctx, bm)) / (2 * h);
      }
      EXPECT_LT((fd - g).norm() / g.norm(), 1e-6) << "s = " << s << ", model " << static_cast<int>(model);
    }
  }
}

TEST(Gradient, ImpossibleCellsFlagOnlyTheParametersThatMoveThem) {
  // "120": one animal moves from site 1 to site 2 in the first interval. With the link of
  // phi(0, 1, 0) at -1000 that transition has probability below eps: the data are impossible.
  const gofms::GroupView g = group_of({{"120", 1}, {"111", 4}, {"221", 3}, {"210", 2}, {"011", 5}});
  const FitContext ctx = make_fit_context(g, Model::AS, {});
  ASSERT_EQ(ctx.nfree(), 10);
  Vec b(10);
  b << 0.3, 0.2, -1000, -0.1, 0.4, -0.3, 0.1, 0.2, 0.5, 0.0;
  EXPECT_EQ(deviance_at(ctx, b), k_impossible_deviance);

  // The moved cell is lambda(0, 1, cell 0) = phi(0, 1, 0) p(1, 0): it depends on the two phi
  // links of departure site 0 in interval 0 (positions 0 and 2) and on p(1, 0) (position 9).
  const Vec grad = gradient_at(ctx, b);
  EXPECT_EQ(grad(0), k_impossible_gradient);
  EXPECT_EQ(grad(2), -k_impossible_gradient);
  EXPECT_EQ(grad(9), 0.0);  // its parameter is 0

  // Every other parameter keeps the gradient of the data without that impossible count.
  FitContext without = ctx;
  const Index cell = 0 + 2 * 1;
  ASSERT_EQ(without.data.m(cell), 1);
  without.data.m(cell) = 0;
  without.counted_cells.erase(std::find(without.counted_cells.begin(), without.counted_cells.end(), cell));
  const Vec ordinary = gradient_at(without, b);
  for (Index q : {1, 3, 4, 5, 6, 7, 8}) {
    EXPECT_CLOSE(grad(q), ordinary(q), 1e-12);
  }
}

TEST(Hessian, IsTheDerivativeOfTheGradient) {
  for (int s = 1; s <= 3; ++s) {
    for (Model model : {Model::AS, Model::JMV}) {
      const FitContext ctx = make_fit_context(gradient_data(s, model), model, {});
      Uniform53 rng(static_cast<std::uint32_t>(200 + s));
      Vec x(ctx.nfree());
      for (Index i = 0; i < x.size(); ++i) x(i) = 2 * rng.next() - 1;
      const Mat H = exact_hessian(ctx, x);
      ASSERT_EQ(H.rows(), ctx.nfree());
      EXPECT_TRUE(H == H.transpose());
      // Central differences of the analytic gradient, column by column.
      Mat fd(x.size(), x.size());
      for (Index i = 0; i < x.size(); ++i) {
        const double h = 1e-5;
        Vec xp = x;
        Vec xm = x;
        xp(i) += h;
        xm(i) -= h;
        fd.col(i) = (gradient_at(ctx, xp) - gradient_at(ctx, xm)) / (2 * h);
      }
      EXPECT_LT((H - fd).norm() / H.norm(), 1e-7) << "s = " << s << ", model " << static_cast<int>(model);
      // Shared out over threads, or restricted to some parameters: the same numbers.
      EXPECT_TRUE(exact_hessian(ctx, x, 2) == H);
      const std::vector<Index> some = {1, 4, static_cast<Index>(x.size() - 1)};
      const Mat sub = exact_hessian(ctx, x, some, 2);
      for (size_t a = 0; a < some.size(); ++a) {
        for (size_t c = 0; c < some.size(); ++c) {
          EXPECT_EQ(sub(static_cast<Index>(a), static_cast<Index>(c)), H(some[a], some[c]));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tallix::jmvas
