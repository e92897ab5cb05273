// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/fit_context.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "common/stats.hpp"
#include "fixtures.hpp"
#include "jmvas/uniform.hpp"

namespace tallix::jmvas {
namespace {

using test::group_of;

TEST(Counts, FollowTheModelSizes) {
  // Free parameters: s^2 T + s T - s for AS and 2 s^2 T - s^2 for JMV.
  struct Case {
    int s, K;
    Model model;
    int nphi, ncapture, nfix, nfree;
  };
  for (const Case& c : {Case{1, 4, Model::AS, 3, 3, 1, 5}, Case{3, 11, Model::AS, 90, 30, 3, 117},
                        Case{3, 11, Model::JMV, 90, 90, 9, 171}, Case{2, 2, Model::JMV, 4, 4, 4, 4}}) {
    const ModelCounts m = model_counts(c.s, c.K, c.model);
    EXPECT_EQ(m.intervals, c.K - 1);
    EXPECT_EQ(m.nphi, c.nphi);
    EXPECT_EQ(m.ncapture, c.ncapture);
    EXPECT_EQ(m.npar, c.nphi + c.ncapture);
    EXPECT_EQ(m.nfix, c.nfix);
    EXPECT_EQ(m.nfree(), c.nfree);
  }
}

TEST(PackedCells, RunRowByRow) {
  // T = 3: row 0 holds cells 0..2, row 1 cells 3..4, row 2 cell 5.
  const int expected[3][3] = {{0, 1, 2}, {-1, 3, 4}, {-1, -1, 5}};
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      EXPECT_EQ(packed_cell(3, i, j), expected[i][j]);
    }
  }
  EXPECT_EQ(packed_cells(3), 6);
  EXPECT_EQ(packed_cells(10), 55);
}

TEST(MArray, WorkedExampleWithLossesAndLastOccasionCaptures) {
  // Counted by hand, 0-based occasions and sites:
  //   1200 x2: release (0,0) -> (1,1) cell (0,0); last release (1,1).
  //   1021 x-3: (0,0) -> (1,2) cell (0,1); (1,2) -> (0,3) cell (2,2); last capture at K.
  //   0001 x5: captured only at the last occasion, adds nothing.
  //   0110 x1: (0,1) -> (0,2) cell (1,1); last release (0,2).
  //   2002 x4: (1,0) -> (1,3) cell (0,2).
  //   0200 x-2: removed at its only capture, not released.
  //   0000 x7: no capture.
  const gofms::GroupView g =
      group_of({{"1200", 2}, {"1021", -3}, {"0001", 5}, {"0110", 1}, {"2002", 4}, {"0200", -2}, {"0000", 7}});
  const MArray a = packed_marray(g.his, g.eff, 2, {});
  Mat R(2, 3);
  R << 5, 1, 1, 4, 2, 3;
  EXPECT_EQ(a.R, R);
  Vec m = Vec::Zero(24);
  m(0 + 2 * 1 + 4 * 0) = 2;
  m(0 + 2 * 1 + 4 * 1) = 3;
  m(1 + 2 * 1 + 4 * 2) = 4;
  m(0 + 2 * 0 + 4 * 3) = 1;
  m(1 + 2 * 0 + 4 * 5) = 3;
  EXPECT_EQ(a.m, m);
  Vec never(6);
  never << 0, 0, 0, 2, 1, 0;
  EXPECT_EQ(a.never, never);
}

TEST(MArray, RowBoundsSkipColumnsWithoutCounts) {
  // Only cells (0,0) and (2,2) hold counts: column 1 has no count in row 0, column 2 none in
  // rows 0 and 1, so row 0 stops at its diagonal.
  const gofms::GroupView g = group_of({{"1100", 1}, {"0011", 1}});
  const MArray a = packed_marray(g.his, g.eff, 1, {});
  EXPECT_EQ(a.first_row, (std::vector<int>{-1, 1, 2}));
  EXPECT_EQ(a.last_column, (std::vector<int>{0, 1, 2}));

  const gofms::GroupView two = group_of({{"11", 3}, {"10", 2}});
  const MArray b = packed_marray(two.his, two.eff, 1, {});
  EXPECT_EQ(b.m.size(), 1);
  EXPECT_EQ(b.m(0), 3);
  EXPECT_EQ(b.never(0), 2);
  EXPECT_EQ(b.first_row, (std::vector<int>{-1}));
  EXPECT_EQ(b.last_column, (std::vector<int>{0}));
}

TEST(MArray, AnnouncesItselfOnTheConsole) {
  const gofms::GroupView g = group_of({{"11", 1}});
  Lines console;
  packed_marray(g.his, g.eff, 1, [&](const std::string& l) { console.push_back(l); });
  EXPECT_NE(std::find(console.begin(), console.end(), "Calcul des m-array effectue"), console.end());
}

TEST(Links, ClipInsteadOfOverflowing) {
  const double logeps = std::log(k_eps);
  // Huge link values saturate at the clipping bound: finite, and the column sums below 1.
  Mat V(2, 2);
  V << 1000, -1000, 1000, 0;
  const Mat P = generalised_inverse_logit(V);
  EXPECT_TRUE(P.allFinite());
  EXPECT_LT(P.col(0).sum(), 1.0);
  EXPECT_GT(P(0, 0), 0.4999);
  // One site: the ordinary inverse logit, 1 / (1 + exp(-x)).
  EXPECT_NEAR(generalised_inverse_logit(Mat::Constant(1, 1, 0.3))(0, 0), 1 / (1 + std::exp(-0.3)), 1e-15);
  const Mat L = inverse_logit(Mat::Constant(1, 2, 1000.0));
  EXPECT_LT(L(0, 0), 1.0);
  // phi 0.9 and 0.9 of one departure site sum to 1.8: the remainder counts as eps.
  Vec b(2);
  b << 0.9, 0.9;
  const Vec link = generalised_logit(b);
  EXPECT_DOUBLE_EQ(link(0), std::log(0.9) - logeps);
  EXPECT_DOUBLE_EQ(logit(Mat::Constant(1, 1, 0.0))(0, 0), logeps);
  EXPECT_DOUBLE_EQ(logit(Mat::Constant(1, 1, 1.0))(0, 0), -logeps);
}

TEST(Links, BiologicalVectorInvertsLinkVectorAndFixesTheLastCaptures) {
  const gofms::GroupView g = group_of({{"1231", 1}, {"3210", 1}});
  for (Model model : {Model::AS, Model::JMV}) {
    const FitContext ctx = make_fit_context(g, model, {});
    Uniform53 rng(17);
    Vec B(ctx.counts.npar);
    for (int t = 0; t < ctx.T(); ++t) {
      for (int r = 0; r < 3; ++r) {
        for (int u = 0; u < 3; ++u) {
          B(r + 3 * u + 9 * t) = 0.05 + 0.25 * rng.next();  // row sums below 0.9
        }
      }
    }
    for (int k = ctx.counts.nphi; k < ctx.counts.npar; ++k) {
      B(k) = 0.05 + 0.9 * rng.next();
    }
    B.tail(ctx.counts.nfix).setOnes();
    const Vec b = link_vector(ctx, B).head(ctx.nfree());
    EXPECT_TRUE(biological_vector(ctx, b).isApprox(B, 1e-13));
    // Whatever the free values, the fixed capture probabilities are exactly 1.
    const Vec wild = Vec::Constant(ctx.nfree(), -50.0);
    EXPECT_TRUE((biological_vector(ctx, wild).tail(ctx.counts.nfix).array() == 1.0).all());
  }
}

TEST(Uniform53, StartsFromTheStandardTwisterState) {
  // The first two outputs of a 32-bit Mersenne Twister seeded with 5489 are 3499211612 and
  // 581869302; (3499211612 >> 5) * 2^26 + (581869302 >> 6) over 2^53, by hand.
  Uniform53 u;
  EXPECT_DOUBLE_EQ(u.next(), (109350362.0 * 67108864.0 + 9091707.0) / 9007199254740992.0);
}

}  // namespace
}  // namespace tallix::jmvas
