// SPDX-License-Identifier: GPL-3.0-or-later
// Directional components of Test3G and Test M: which assumption of the Arnason-Schwarz
// model fails, in the way TEST3.SR / TEST3.SM and TEST2.CT / TEST2.CL split the
// single-site tests.
//
// Test3G looks, for each occasion t = 2..K-1 and site s, at the release table of the
// animals released at t in s (release_tables): rows "newly marked" and "last seen before
// t in site u" (u = 1..a), columns "next seen at occasion t + d in site v" and "never seen
// again". Its independence test splits, like any r x c table whose rows and columns are
// grouped (the likelihood-ratio statistic of a table is the statistic of the table with
// grouped rows or columns plus those of the tables within each group):
//
//   transience (2 x 2): rows newly marked / marked before (the a "last seen in site u"
//     rows merged), columns seen again (every "next seen at" column merged) / never seen
//     again. A transient animal leaves for good after its first release, so newly marked
//     animals are seen again less often than those marked before: the one direction the
//     model cannot absorb. Never pooled; the exact test when an expected count is below 2
//     (as Test3G tests its 2 x 2 tables). Signed statistic z = sign(E - O) sqrt(statistic)
//     on the cell "newly marked, seen again": z > 0 points to transience, as TEST3.SR's.
//
//   next capture ((a + 1) x (K - t) a): the release table without its "never seen again"
//     column: among the animals seen again, do the occasion and site of their next
//     capture depend on their past (newly marked, or the site of their last capture)?
//     Pooled like the Test3G tables, the exact test when pooling ends at 2 x 2 with a low
//     expected count. A significant component points to memory (the next site depends on
//     the previous one), to a delayed effect of marking, or to heterogeneity.
//
//   With one site the two add up to Test3G: likelihood-ratio statistic and df of the
//   unpooled tables (df (K - t) = 1 + (K - t - 1)). With a >= 2 sites a third part of
//   a - 1 df is in neither: among the animals marked before t, does the site of their last
//   capture change whether they are seen again at all (site_return_table, a x 2)? It
//   belongs neither to transience (newly against previously marked) nor to the next
//   capture of those seen again; Test3G = transience + next capture + that part, exactly
//   for the unpooled likelihood-ratio statistics and the df of tables with positive
//   margins. Pooling merges rows and columns of each table on its own, so the pooled
//   components no longer add up to the pooled Test3G.
//
// Test M looks, for each occasion t = 2..K-2, at the animals released at t in site u (the
// bases, one row per site) and those released before t in site u and next seen after t
// (the mixtures, missed at t), by the occasion and site of their next capture after t
// (testm_table). Under the model an animal missed at t behaves afterwards like one caught
// at t in the site where it was, so each mixture row is a mixture of the base rows:
//
//   immediate ((1 + a) x (a + 1)): the a mixture rows merged into one ("released before t,
//     missed at t": a mixture of mixtures is still a mixture of the bases), the a base
//     rows; columns "next seen at t + 1 in site v" (v = 1..a) and one column "next seen
//     after t + 1" (every later column merged). Fitted and tested as Test M fits and tests
//     its table (same pooling, which cannot shrink a table at its smallest size, so that
//     the table is tested as built), df = 1. Does being caught at t change the chance of
//     being caught at t + 1? Signed statistic z = sign(O - E) sqrt(X2) with O and E the
//     observed and fitted numbers of the mixture row next seen at t + 1: z < 0 (animals
//     missed at t caught at t + 1 less often than the model expects) is trap-happiness,
//     z > 0 trap-shyness, as TEST2.CT's. With one site this is the TEST2.CT table.
//
//   later (2a x (K - t - 1) a), t = 2..K-3: the Test M table without its t + 1 columns:
//     among the animals not seen at t + 1, are those missed at t a mixture of those
//     caught at t, in when and where they are next seen? (Given a site at t and no
//     capture at t + 1, the future under the model does not depend on the capture at t,
//     so the mixture rows are again mixtures of the base rows, with other weights.) Fitted,
//     pooled and tested as Test M; df a (K - t - 2) a unpooled. A significant component
//     points to a longer-lasting trap effect, memory or heterogeneity. With one site this
//     is the TEST2.CL table.
//
//   With one site the mixture model is independence and Test M = immediate + later exactly
//   (unpooled likelihood-ratio statistic and df). With a >= 2 sites they do not add up:
//   the immediate component merges the mixture rows, and the mixture weights of the two
//   parts are tied together in Test M; a^2 - 1 df of each occasion of Test M are in
//   neither component.
#pragma once

#include "common/types.hpp"
#include "gofms/console.hpp"
#include "gofms/group_view.hpp"
#include "gofms/results.hpp"
#include "results/result.hpp"

namespace tallix::gofms {

// Tables of one release table of Test3G (a + 1 rows; (K - t) a + 1 columns, the last
// one "never seen again"):
// 2 x 2: rows newly marked (row 0) and marked before (rows 1..a added), columns seen
// again (every column but the last added) and never seen again.
Mat transience_table(const Mat& release);
// (a + 1) x (K - t) a: the release table without its last column.
Mat next_capture_table(const Mat& release);
// a x 2: rows 1..a of the release table, columns seen again (added) and never seen again;
// the part of Test3G in neither component (see above), for the identity.
Mat site_return_table(const Mat& release);

// Tables of one Test M table (testm_table; the a mixture rows first, the a base rows
// last; the first a columns the next capture at t + 1):
// (1 + a) x (a + 1): the mixture rows added into one, then the bases; the first a columns,
// then every other column added.
Mat immediate_table(const Mat& testm, int a);
// 2a x (columns - a): the table without its first a columns.
Mat later_table(const Mat& testm, int a);

// The transience and next-capture components of every (t, s), t = 2..K-1, s = 1..a, in
// the order of Test3G. An empty batch, or a table without degrees of freedom, is not
// tested (NaN statistic, with its note). The transience rows carry their signed
// statistic when tested with df >= 1. Console: per (t, s) the pooling notes and
// "component Test3G transience, occasion:<t> sites:<s>" / "component Test3G next capture,
// occasion:<t> sites:<s>" with the table tested.
struct Test3gDirectional {
  Components transience;
  Components next;
};
Test3gDirectional test3g_directional(const GroupView& view, const Console& console);

// The immediate components (t = 2..K-2; none when K < 4) and the later ones (t = 2..K-3;
// none when K < 5). An occasion whose table has a base row without animals, or (immediate)
// a mixture row without animals, is not tested. Console: "component Test M immediate,
// occasion:<t>" / "component Test M later, occasion:<t>", then the lines of
// test_mixture_table.
struct TestmDirectional {
  Components immediate;
  Components later;
};
TestmDirectional testm_directional(const GroupView& view, const Console& console);

// The result model of each component for group gg: one Component per row (site for the
// Test3G ones), the sum "chi2" of the tested rows, and for transience and immediate the
// combined signed statistic z = sum z / sqrt(number tested) with its two-sided P ("z")
// and its one-sided P ("z-transience"; "z-trap-happiness" and "z-trap-shyness").
// Test names: "TEST3G-TRANSIENCE", "TEST3G-NEXT", "TESTM-IMMEDIATE", "TESTM-LATER".
results::TestResult transience_result(int gg, Components rows);
results::TestResult next_capture_result(int gg, Components rows);
results::TestResult immediate_result(int gg, Components rows);
results::TestResult later_result(int gg, Components rows);

// Their listings: a title with the group, one line per component ("%7.3f" values: signed
// statistic where there is one, statistic, P, df, occasion, site for Test3G, 1 when the
// exact test was used), the sum, and the signed statistic's lines.
Lines render_directional(const results::TestResult& r);

}  // namespace tallix::gofms
