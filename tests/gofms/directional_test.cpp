// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/directional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "gof/marray.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"
#include "gofms/tools.hpp"
#include "stats/independence.hpp"
#include "test_util.hpp"

namespace tallix::gofms {
namespace {

using tallix::test::mat;
using test::small_file;
using test::view_of;

// --- Tables counted by hand on the small file (two sites, five occasions, two losses) ---
//   1 1 0 2 0  x3      0 2 0 0 2  x4
//   0 1 2 2 1  x2      1 2 0 0 0  x-2 (removed at 2)
//   1 0 1 0 0  x-1 (removed at 3)
//   2 1 1 0 0  x1      0 0 1 1 2  x1

TEST(DirectionalTables, Test3gTablesCountedByHand) {
  const GroupView v = small_file();
  const ReleaseTables rt = release_tables(v.his, v.eff);
  // (t, s) = (2, 1): released at 2 in site 1: x3 last seen in site 1, next at (4, 2); x2
  // newly marked, next at (3, 2); x1 last seen in site 2, next at (3, 1). Nobody is lost.
  // Columns (3,1) (3,2) (4,1) (4,2) (5,1) (5,2) never.
  const Mat& r21 = rt.table(2, 1);
  EXPECT_EQ(r21, mat({{0, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(transience_table(r21), mat({{2, 0}, {4, 0}}));
  EXPECT_EQ(next_capture_table(r21), mat({{0, 2, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0}, {1, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(site_return_table(r21), mat({{3, 0}, {1, 0}}));
  // (3, 1): the animal removed at 3 is not released there; x1 newly marked next at (4, 1),
  // x1 last seen in site 1 never seen again.
  EXPECT_EQ(transience_table(rt.table(3, 1)), mat({{1, 0}, {0, 1}}));

  const Test3gDirectional d = test3g_directional(v, nullptr);
  ASSERT_EQ(d.transience.size(), 6u);  // t = 2..4, s = 1, 2
  // (2, 1): every animal seen again: no degree of freedom, not tested (not a P of 0).
  EXPECT_TRUE(std::isnan(d.transience[0].statistic));
  EXPECT_EQ(d.transience[0].note, "not tested: every animal of this batch was seen again");
  // (2, 2): nobody marked before (x4 newly marked; the x-2 lost at 2 is not released).
  EXPECT_EQ(d.transience[1].note, "not tested: no animal of this batch had been marked before");
  // (3, 1): [1 0; 0 1] by the exact test: P = 1, statistic 0, and z 0 (not -0).
  EXPECT_EQ(d.transience[2].method, results::Method::Exact);
  EXPECT_EQ(d.transience[2].p, 1);
  ASSERT_TRUE(d.transience[2].signed_statistic.has_value());
  EXPECT_EQ(*d.transience[2].signed_statistic, 0.0);
  EXPECT_FALSE(std::signbit(*d.transience[2].signed_statistic));
  // The next-capture table of (2, 1) tested as pooled (3 x 6 with counts 1..3).
  EXPECT_FALSE(std::isnan(d.next[0].statistic));
}

TEST(DirectionalTables, TestMTablesCountedByHand) {
  const GroupView v = small_file();
  const Mat marray = multimarray(v.his, v.eff);
  // t = 2: mixtures released at 1 and next seen after 2: site 1 holds the x-1 animal,
  // released at 1 and next seen at (3, 1); site 2 none. Bases released at 2: site 1 x1 at
  // (3, 1), x2 at (3, 2), x3 at (4, 2); site 2 x4 at (5, 2). Columns (3,1) .. (5,2).
  const Mat t2 = testm_table(marray, 2, 2);
  EXPECT_EQ(t2, mat({{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 0, 3, 0, 0}, {0, 0, 0, 0, 0, 4}}));
  // Immediate: the mixtures added into one row; (3,1) (3,2) kept, the rest added.
  EXPECT_EQ(immediate_table(t2, 2), mat({{1, 0, 0}, {1, 2, 3}, {0, 0, 4}}));
  // Later: without the occasion-3 columns.
  EXPECT_EQ(later_table(t2, 2), mat({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0, 4}}));
  // t = 3: mixtures x3 (released at 2 in site 1, next at (4, 2)) and x4 (at 2 in site 2,
  // next at (5, 2)); bases x1 at (4, 1) from site 1, x2 at (4, 2) from site 2 (the x1
  // animal of site 1 never seen again is in no row).
  const Mat t3 = testm_table(marray, 3, 2);
  EXPECT_EQ(t3, mat({{0, 3, 0, 0}, {0, 0, 0, 4}, {1, 0, 0, 0}, {0, 2, 0, 0}}));
  EXPECT_EQ(immediate_table(t3, 2), mat({{0, 3, 4}, {1, 0, 0}, {0, 2, 0}}));

  const TestmDirectional d = testm_directional(v, nullptr);
  ASSERT_EQ(d.immediate.size(), 2u);  // t = 2, 3
  ASSERT_EQ(d.later.size(), 1u);      // t = 2
  // The immediate table of t = 3 is tested as built (it cannot be pooled), with 1 df.
  EXPECT_EQ(d.immediate[1].observed, mat({{0, 3, 4}, {1, 0, 0}, {0, 2, 0}}));
  EXPECT_EQ(d.immediate[1].df, 1);
  // Later at t = 2: no mixture animal was missed at 3: not tested, with its reason.
  EXPECT_TRUE(std::isnan(d.later[0].statistic));
  EXPECT_NE(d.later[0].note.find("missed at it and at the next one"), std::string::npos);
}

TEST(DirectionalTables, SignedStatisticsPointTheWayTheirNamesSay) {
  // One site, enough animals for the chi-square law. Occasion 2: newly marked animals
  // seen again 10 of 40, marked before 30 of 40: transience, z > 0.
  const GroupView v =
      view_of(tallix::test::hist({{0, 1, 1}, {0, 1, 0}, {1, 1, 1}, {1, 1, 0}}), tallix::test::vec({10, 30, 30, 10}));
  const Test3gDirectional d = test3g_directional(v, nullptr);
  ASSERT_EQ(d.transience.size(), 1u);
  EXPECT_GT(*d.transience[0].signed_statistic, 3);
  const results::TestResult r = transience_result(1, d.transience);
  const results::Statistic* one_sided = results::find_statistic(r, "z-transience");
  ASSERT_NE(one_sided, nullptr);
  EXPECT_LT(one_sided->p, 0.001);

  // Test M, one site, K = 4, t = 2: animals missed at 2 (released at 1, next seen at 3
  // or 4) next seen at 3: 10 of 40; animals caught at 2: 30 of 40. Missed animals come
  // back at once less often: trap-happiness, z < 0.
  const GroupView m = view_of(tallix::test::hist({{1, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}}),
                              tallix::test::vec({10, 30, 30, 10}));
  const TestmDirectional dm = testm_directional(m, nullptr);
  ASSERT_EQ(dm.immediate.size(), 1u);
  EXPECT_LT(*dm.immediate[0].signed_statistic, -3);
  // With one site the immediate table is the 2 x 2 table of TEST2.CT: Pearson's statistic.
  EXPECT_NEAR(dm.immediate[0].statistic, chi2(mat({{10, 30}, {30, 10}})).statistic, 1e-6);
  const results::TestResult ri = immediate_result(1, dm.immediate);
  EXPECT_LT(results::find_statistic(ri, "z-trap-happiness")->p, 0.001);
  EXPECT_GT(results::find_statistic(ri, "z-trap-shyness")->p, 0.999);
}

// --- Simulated data ---

double u01(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

// Arnason-Schwarz data: every occasion 1..K-1 releases `released` new animals in each
// site; an animal survives each interval with phi, stays in its site with `stay` (else
// moves to another site, each alike), and is caught in site v with p[v] (doubled, at most
// 1, at the occasion after a capture when trap_happy). A share `transients` of the newly
// marked animals leave for good after their first release.
struct Simulation {
  int K = 7;
  int released = 100;
  double phi = 0.8;
  double stay = 0.7;
  std::vector<double> p{0.45, 0.35};
  double transients = 0;
  bool trap_happy = false;
};

GroupView simulate(const Simulation& s, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const int a = static_cast<int>(s.p.size());
  std::vector<std::vector<int>> rows;
  for (int r = 0; r < s.K - 1; ++r) {
    for (int site = 1; site <= a; ++site) {
      for (int n = 0; n < s.released; ++n) {
        std::vector<int> h(static_cast<size_t>(s.K), 0);
        h[static_cast<size_t>(r)] = site;
        if (u01(rng) >= s.transients) {
          int here = site;
          bool caught = true;
          for (int j = r + 1; j < s.K; ++j) {
            if (u01(rng) >= s.phi) {
              break;
            }
            if (u01(rng) >= s.stay) {
              const int shift = 1 + static_cast<int>(u01(rng) * (a - 1));
              here = (here - 1 + shift) % a + 1;
            }
            const double p = std::min(1.0, s.p[static_cast<size_t>(here - 1)] * (s.trap_happy && caught ? 2 : 1));
            caught = u01(rng) < p;
            if (caught) {
              h[static_cast<size_t>(j)] = here;
            }
          }
        }
        rows.push_back(std::move(h));
      }
    }
  }
  HistoryMatrix his(static_cast<Index>(rows.size()), s.K);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int j = 0; j < s.K; ++j) {
      his(static_cast<Index>(i), j) = rows[i][static_cast<size_t>(j)];
    }
  }
  return view_of(std::move(his), Vec::Ones(static_cast<Index>(rows.size())));
}

// Likelihood-ratio statistic of independence; empty rows and columns add nothing.
double g2(const Mat& M) { return stats::power_divergence(0, M.reshaped(), expvalct(M).reshaped()); }

bool margins_positive(const Mat& M) {
  return (M.rowwise().sum().array() > 0).all() && (M.colwise().sum().array() > 0).all();
}

TEST(DirectionalIdentity, Test3gIsTransiencePlusNextCapturePlusSiteOfReturn) {
  // Two sites and one site: the unpooled likelihood-ratio statistics add up exactly, and
  // so do the df of tables with positive margins. (With one site the third part is 1 x 2,
  // nothing.)
  for (const std::vector<double>& p : {std::vector<double>{0.45, 0.35}, std::vector<double>{0.5}}) {
    Simulation s;
    s.p = p;
    s.released = 300;
    const GroupView v = simulate(s, 11);
    const ReleaseTables rt = release_tables(v.his, v.eff);
    int with_df = 0;
    for (int t = 2; t <= rt.K - 1; ++t) {
      for (int site = 1; site <= rt.a; ++site) {
        const Mat& whole = rt.table(t, site);
        const Mat tr = transience_table(whole);
        const Mat next = next_capture_table(whole);
        const Mat back = site_return_table(whole);
        EXPECT_NEAR(g2(whole), g2(tr) + g2(next) + g2(back), 1e-9 * (1 + g2(whole))) << t << " " << site;
        if (margins_positive(whole) && margins_positive(tr) && margins_positive(next) && margins_positive(back)) {
          ++with_df;
          EXPECT_EQ(chi2(whole).df, chi2(tr).df + chi2(next).df + chi2(back).df);
          if (rt.a == 1) {
            EXPECT_EQ(chi2(whole).df, chi2(tr).df + chi2(next).df);
          }
        }
      }
    }
    EXPECT_GT(with_df, 3);  // the df identity was checked on most tables
  }
}

TEST(DirectionalIdentity, TestMIsImmediatePlusLaterWithOneSite) {
  // With one site the mixture model is independence, and the unpooled Test M table
  // splits into the immediate table (t + 1 against later) and the later one.
  Simulation s;
  s.p = {0.4};
  s.released = 300;
  const GroupView v = simulate(s, 5);
  const Mat marray = multimarray(v.his, v.eff);
  for (int t = 2; t <= s.K - 3; ++t) {
    const Mat whole = testm_table(marray, t, 1);
    const Mat imm = immediate_table(whole, 1);
    const Mat lat = later_table(whole, 1);
    EXPECT_NEAR(g2(whole), g2(imm) + g2(lat), 1e-9 * (1 + g2(whole))) << t;
    ASSERT_TRUE(margins_positive(whole) && margins_positive(imm) && margins_positive(lat));
    EXPECT_EQ(chi2(whole).df, chi2(imm).df + chi2(lat).df);
  }
}

TEST(DirectionalIdentity, WithOneSiteTheyAreTest3srAndTest2ct) {
  // One site: the transience table is TEST3.SR's and the immediate table TEST2.CT's, built
  // here from the histories and the m-array by the single-site tests.
  Simulation s;
  s.p = {0.5};
  s.released = 40;
  s.transients = 0.2;
  const GroupView v = simulate(s, 21);
  const gof::Components sr = gof::test3sr(v.his, v.eff);  // occasions j = 2..K-1
  const Test3gDirectional d = test3g_directional(v, nullptr);
  ASSERT_EQ(d.transience.size(), sr.size());
  int compared = 0;
  for (size_t i = 0; i < sr.size(); ++i) {
    if (sr[i].df == 1) {
      ASSERT_TRUE(d.transience[i].signed_statistic.has_value()) << i;
      EXPECT_NEAR(*d.transience[i].signed_statistic, *sr[i].signed_statistic, 1e-9) << i;
      EXPECT_NEAR(d.transience[i].statistic, sr[i].statistic, 1e-9) << i;
      ++compared;
    }
  }
  EXPECT_GE(compared, 4);

  const std::vector<Mat> m = gof::single_site_view(gof::marraymsite(v.his, CountMatrix(v.eff.cast<Count>())));
  const gof::Components ct = gof::test2ct(m[0]);  // occasions i = 2..K-2
  const TestmDirectional dm = testm_directional(v, nullptr);
  ASSERT_EQ(dm.immediate.size(), ct.size());
  compared = 0;
  for (size_t i = 0; i < ct.size(); ++i) {
    if (ct[i].df == 1 && *ct[i].low == 0) {  // TEST2.CT tests low tables exactly, Test M never
      EXPECT_NEAR(*dm.immediate[i].signed_statistic, *ct[i].signed_statistic, 1e-6) << i;
      EXPECT_NEAR(dm.immediate[i].statistic, ct[i].statistic, 1e-6) << i;
      ++compared;
    }
  }
  EXPECT_GE(compared, 2);
}

// P of the sum of each component over a data set.
struct ComponentPs {
  double transience, next, immediate, later;
  double z_transience_one_sided, z_happy_one_sided;
};

ComponentPs component_ps(const GroupView& v) {
  const Test3gDirectional g = test3g_directional(v, nullptr);
  const TestmDirectional m = testm_directional(v, nullptr);
  const results::TestResult tr = transience_result(1, g.transience);
  const results::TestResult nx = next_capture_result(1, g.next);
  const results::TestResult im = immediate_result(1, m.immediate);
  const results::TestResult la = later_result(1, m.later);
  return {results::find_statistic(tr, "z")->p,
          results::find_statistic(nx, "chi2")->p,
          results::find_statistic(im, "z")->p,
          results::find_statistic(la, "chi2")->p,
          results::find_statistic(tr, "z-transience")->p,
          results::find_statistic(im, "z-trap-happiness")->p};
}

TEST(DirectionalSimulation, ModelDataGivePValuesSpreadOut) {
  // Under the model each P-value is about uniform: of 20 data sets, a handful at most below
  // 0.05 (1 expected), and about half above 0.5.
  const int runs = 20;
  int low[4] = {0, 0, 0, 0};
  int high[4] = {0, 0, 0, 0};
  for (int i = 0; i < runs; ++i) {
    const ComponentPs ps = component_ps(simulate(Simulation{}, 1000 + static_cast<std::uint64_t>(i)));
    const double p[4] = {ps.transience, ps.next, ps.immediate, ps.later};
    for (int k = 0; k < 4; ++k) {
      ASSERT_FALSE(std::isnan(p[k])) << k;
      low[k] += p[k] < 0.05 ? 1 : 0;
      high[k] += p[k] > 0.5 ? 1 : 0;
    }
  }
  const char* names[4] = {"transience", "next capture", "immediate", "later"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_LE(low[k], 4) << names[k];
    EXPECT_GE(high[k], 5) << names[k];
  }
}

TEST(DirectionalSimulation, TransientsShowInTransienceOnly) {
  Simulation s;
  s.transients = 0.3;
  const ComponentPs ps = component_ps(simulate(s, 2));
  EXPECT_LT(ps.z_transience_one_sided, 0.01);  // significant, with the sign of transience
  EXPECT_GT(ps.immediate, 0.05);               // transients never enter Test M's tables
}

TEST(DirectionalSimulation, TrapHappinessShowsInImmediate) {
  Simulation s;
  s.trap_happy = true;
  s.p = {0.3, 0.25};
  const GroupView v = simulate(s, 3);
  const ComponentPs ps = component_ps(v);
  EXPECT_LT(ps.immediate, 0.01);
  EXPECT_LT(ps.z_happy_one_sided, 0.01);  // the sign of happiness
}

}  // namespace
}  // namespace tallix::gofms
