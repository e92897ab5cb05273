// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/jmvasfit.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/stats.hpp"
#include "fixtures.hpp"
#include "jmvas/simulate.hpp"
#include "test_util.hpp"

namespace tallix::jmvas {
namespace {

struct Recorded {
  Lines console;
  std::vector<std::string> progress_messages;
  FitHooks hooks() {
    FitHooks h;
    h.console = [this](const std::string& l) { console.push_back(l); };
    h.progress.open = [this](const std::string& m) { progress_messages.push_back(m); };
    return h;
  }
  long count(const std::string& line) const { return std::count(console.begin(), console.end(), line); }
};

// Both fits reach the minimum of their deviance: a different minimiser started from the
// returned point lowers it by less than 0.01.
void expect_optimal(const gofms::GroupView& data, const JmvasFits& fits, const std::string& what) {
  for (const ModelFit* fit : {&fits.as, &fits.jmv}) {
    const FitContext ctx = make_fit_context(data, fit->type, {});
    const double best = test::independent_minimum(ctx, fit->x);
    EXPECT_LT(fit->deviance - best, 0.01) << what << (fit->type == Model::AS ? " AS" : " JMV");
    EXPECT_EQ(fit->summary.exit_flag, 1) << what;
  }
  // JMV contains AS: its optimum cannot be worse.
  EXPECT_LE(fits.jmv.deviance, fits.as.deviance + 1e-6) << what;
}

TEST(Jmvasfit, ReachesTheOptimumOnTheExampleData) {
  for (const char* file : {"geese.inp", "titis.inp"}) {
    const gofms::GroupView data = test::load_inp(tallix::test::example(file));
    Recorded rec;
    Uniform53 rng;
    const JmvasFits fits = jmvasfit(data, rec.hooks(), rng);
    expect_optimal(data, fits, file);
    EXPECT_EQ(fits.as.x.size(), initvar(data.ns, data.nc, Model::AS).nfree());
    EXPECT_EQ(fits.jmv.x.size(), initvar(data.ns, data.nc, Model::JMV).nfree());
    EXPECT_GT(fits.as.rank, 0);
    EXPECT_LE(fits.as.rank, fits.as.x.size());
    // The console shows both m-arrays, both iteration tables and both stopping messages;
    // both Hessians show their progress window.
    EXPECT_EQ(rec.count("Calcul des m-array effectue"), 2);
    EXPECT_EQ(rec.count(" Iteration  Func-count     f(x)         Step-size      derivative "), 2);
    EXPECT_EQ(rec.count("Optimization terminated successfully:"), 2);
    EXPECT_EQ(rec.progress_messages.size(), 2u);
  }
}

TEST(Jmvasfit, ReachesTheOptimumOnSimulatedData) {
  struct Case {
    int s, K;
    Model model;
    double released;
  };
  // Small releases leave JMV with weakly identified parameters that drift to the edge of
  // the parameter space: the designs where a fit stopped by the relative tolerances alone
  // ended measurably above its minimum.
  for (const Case& c : {Case{2, 6, Model::AS, 150}, Case{3, 6, Model::JMV, 100}, Case{2, 8, Model::JMV, 80},
                        Case{3, 6, Model::AS, 100}, Case{2, 6, Model::JMV, 150}}) {
    for (unsigned seed : {21u, 23u, 25u}) {
      const gofms::GroupView data = simulate(make_design(c.s, c.K, c.model, c.released, seed), seed + 1);
      Uniform53 rng;
      expect_optimal(data, jmvasfit(data, {}, rng),
                     "s=" + std::to_string(c.s) + " K=" + std::to_string(c.K) + " seed=" + std::to_string(seed));
    }
  }
}

// The closed-form optimum of the single-site model: with time-dependent survival phi_i and
// capture p_i and the last capture fixed to 1, the maximum-likelihood estimates follow from
// the m-array (m(i, j) released at i and next seen at j, R_i released at i, 0-based):
//   r_i = sum_j m(i, j),  m_j = sum_i m(i, j),  z_i = sum_{h < i < j} m(h, j),
//   M_i = m_i + R_i z_i / r_i (M_0 = 0),  p_i = m_i / M_i,
//   phi_i = M_{i+1} / (M_i - m_i + R_i),  phi_{K-2} = r_{K-2} / R_{K-2},
// whenever they all lie inside (0, 1). Returns the full biological vector of the model.
Vec single_site_optimum(const gofms::GroupView& data) {
  const Index K = data.his.cols();
  Mat m = Mat::Zero(K, K);
  Vec R = Vec::Zero(K);
  for (Index h = 0; h < data.his.rows(); ++h) {
    Index last = -1;
    for (Index t = 0; t < K; ++t) {
      if (data.his(h, t) == 0) {
        continue;
      }
      if (last >= 0) {
        m(last, t) += data.eff(h);
      }
      if (t < K - 1) {
        R(t) += data.eff(h);
      }
      last = t;
    }
  }
  const Vec r = m.rowwise().sum();
  const RowVec mj = m.colwise().sum();
  Vec M = Vec::Zero(K);
  for (Index i = 1; i <= K - 2; ++i) {
    const double z = m.topRows(i).rightCols(K - i - 1).sum();
    M(i) = mj(i) + R(i) * z / r(i);
  }
  const Index T = K - 1;
  Vec B(2 * T);
  for (Index i = 0; i <= K - 3; ++i) {
    B(i) = M(i + 1) / (M(i) - mj(i) + R(i));
  }
  B(K - 2) = r(K - 2) / R(K - 2);
  for (Index i = 1; i <= K - 2; ++i) {
    B(T + i - 1) = mj(i) / M(i);
  }
  B(T + K - 2) = 1;
  return B;
}

TEST(Jmvasfit, ReachesTheClosedFormOptimumOfASingleSite) {
  for (unsigned seed : {41u, 43u}) {
    for (int K : {5, 7}) {
      const gofms::GroupView data = simulate(make_design(1, K, Model::AS, 300, seed), seed + 1);
      const Vec expected = single_site_optimum(data);
      ASSERT_TRUE((expected.array() > 0).all() && (expected.array() <= 1).all()) << expected.transpose();
      for (Model model : {Model::AS, Model::JMV}) {  // one site: the two models coincide
        const FitContext ctx = make_fit_context(data, model, {});
        Uniform53 rng;
        const ModelFit fit = fit_model(ctx, link_start(ctx, as_start(ctx)), {}, rng);
        EXPECT_LT((fit.B - expected).cwiseAbs().maxCoeff(), 1e-6)
            << "K=" << K << " seed=" << seed << "\n" << fit.B.transpose() << "\n" << expected.transpose();
      }
    }
  }
}

TEST(Jmvasfit, RecoversTheSimulatingParameters) {
  // Large releases so that every estimate is well inside the parameter space; the link-scale
  // errors, in units of their standard errors from the inverse of He, must look like draws
  // of a standard normal.
  const SimulationDesign design = make_design(2, 5, Model::AS, 2000, 31);
  const gofms::GroupView data = simulate(design, 32);
  const FitContext ctx = make_fit_context(data, Model::AS, {});
  Uniform53 rng;
  const ModelFit fit = fit_model(ctx, link_start(ctx, as_start(ctx)), {}, rng);
  const Vec truth = math3(ctx, design.B).head(ctx.nfree());
  const Vec se = fit.hessian.inverse().diagonal().cwiseSqrt();
  const Vec z = (fit.x - truth).cwiseQuotient(se);
  EXPECT_LT(z.cwiseAbs().maxCoeff(), 3.5) << z.transpose();
  const double within_one = static_cast<double>((z.array().abs() < 1).count()) / static_cast<double>(z.size());
  EXPECT_GT(within_one, 0.5) << z.transpose();
  // Standard errors off by a factor of 2 either way would put the mean square outside.
  const double mean_square = z.squaredNorm() / static_cast<double>(z.size());
  EXPECT_GT(mean_square, 0.25);
  EXPECT_LT(mean_square, 4.0);
}

TEST(Jmvasfit, StartsJmvFromClippedAsEstimates) {
  const gofms::GroupView data = test::group_of({{"123", 1}, {"321", 1}});
  const FitContext as = make_fit_context(data, Model::AS, {});
  const FitContext jmv = make_fit_context(data, Model::JMV, {});
  // AS start: phi at 0.5 / s, captures at 0.5.
  const Vec start = as_start(as);
  EXPECT_TRUE((start.head(18).array() == 0.5 / 3).all());
  EXPECT_TRUE((start.tail(3).array() == 0.5).all());
  // JMV start from AS estimates, some outside [0.1, 0.9].
  Vec B_as(as.counts.npar);
  for (Index k = 0; k < B_as.size(); ++k) B_as(k) = static_cast<double>(k % 7) / 6.0;
  B_as.tail(3).setOnes();
  const Vec j = jmv_start(jmv, B_as);
  ASSERT_EQ(j.size(), jmv.nfree());
  EXPECT_GE(j.minCoeff(), 0.1);
  EXPECT_LE(j.maxCoeff(), 0.9);
  for (int u = 0; u < 3; ++u) {
    const double p = std::clamp(B_as(18 + u), 0.1, 0.9);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(j(18 + r + 3 * u), p);
    }
  }
  EXPECT_EQ(j(4), std::clamp(B_as(4), 0.1, 0.9));
}

TEST(Ranks, CountSingularValuesAboveTheDefaultTolerance) {
  // Tolerance max(size) * sigma_max * eps = 3 * 1 * 2.2e-16 = 6.7e-16.
  EXPECT_EQ(numerical_rank(Mat(Eigen::Vector3d(1, 1e-15, 1e-16).asDiagonal())), 2);
  EXPECT_EQ(numerical_rank(Mat::Zero(3, 3)), 0);
  EXPECT_EQ(numerical_rank(Mat()), 0);
  Mat M(3, 3);
  M << 1, 2, 3, 2, 4, 6, 1, 0, 1;  // rows 1 and 2 proportional
  EXPECT_EQ(numerical_rank(M), 2);
}

TEST(Ranks, TypedRanksAreTruncatedNumbers) {
  struct Case {
    const char* text;
    std::optional<double> rank;
  };
  for (const Case& c : {Case{"12.7", 12.0}, Case{" 9.2 ", 9.0}, Case{"+4", 4.0}, Case{"1e2", 100.0}, Case{"-0.5", 0.0},
                        Case{"abc", std::nullopt}, Case{"", std::nullopt}, Case{"3x", std::nullopt},
                        Case{"-3", std::nullopt}, Case{"Inf", std::nullopt}, Case{"nan", std::nullopt}}) {
    EXPECT_EQ(parse_rank(c.text), c.rank) << '"' << c.text << '"';
  }
}

TEST(Ranks, DialogKeepsComputedRanksOnCancelAndAsksAgainOnNonsense) {
  std::vector<std::vector<std::string>> shown;
  std::vector<std::optional<std::vector<std::string>>> answers = {std::vector<std::string>{"abc", "3"},
                                                                  std::vector<std::string>{"12.7", " 9.2 "}};
  size_t next = 0;
  const Ranks typed = validate_ranks({171, 117}, [&](const std::vector<std::string>& defaults) {
    shown.push_back(defaults);
    return answers[next++];
  });
  EXPECT_EQ(typed.jmv, 12);
  EXPECT_EQ(typed.as, 9);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"171", "117"}));

  const Ranks kept = validate_ranks({38, 34}, [](const std::vector<std::string>&) { return std::nullopt; });
  EXPECT_EQ(kept.jmv, 38);
  EXPECT_EQ(kept.as, 34);
}

TEST(LrtLines, ShowStatisticPValueAndSignedDegreesOfFreedom) {
  const std::string title = "========== Likelihood Ratio Test between the JMV and the AS models ==========";
  struct Case {
    double devAS, dfAS, devJMV, dfJMV;
    const char* line;
  };
  for (const Case& c : {
           // Equal ranks: 0 degrees of freedom, p-value NaN.
           Case{100.5, 10, 90.25, 10, " 10.250    NaN  0.000"},
           // JMV worse than AS: the statistic keeps its sign, the p-value is 1.
           Case{50, 9, 51.5, 12, " -1.500  1.000  3.000"},
           // Ranks typed as 12.7 and 9.2 become 12 and 9: 3 degrees of freedom; 7.815 is the
           // 5% point of chi-square with 3 degrees of freedom (published tables).
           Case{20, 9, 12.186, 12, "  7.814  0.050  3.000"},
           // Fewer JMV parameters than AS: the p-value uses |df|, the line shows the sign.
           Case{10, 12, 4, 10, "  6.000  0.050 -2.000"},
       }) {
    EXPECT_EQ(lrt_lines(LrtResult{.as = {c.devAS, c.dfAS}, .jmv = {c.devJMV, c.dfJMV}}), (Lines{title, c.line}));
  }
}

}  // namespace
}  // namespace tallix::jmvas
