// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/directional.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/text.hpp"
#include "gof/listing.hpp"
#include "gofms/result.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"
#include "gofms/tools.hpp"
#include "stats/independence.hpp"

namespace tallix::gofms {

namespace {

using results::k_nan;
using results::make_statistic;
using results::TestResult;

// Note shared by both components of a (t, s) with no release table (see empty_batch).
constexpr const char* k_empty_batch = "not tested: no animal caught at this occasion in this site was released";

// Header line of one (t, s) component: the head, the occasion and the site, joined by
// join_trimmed.
std::string occasion_site_line(const char* head, int t, int s) {
  return join_trimmed({head, num2str(t), " sites: ", num2str(s)});
}

// A component that is not tested: NaN statistic, with the table and the reason.
results::Component not_tested(results::Component row, std::string why) {
  // Keeps the occasion, site, table and labels of the row but clears every test outcome. Because
  // the signed statistic is reset, signed_sum never counts this row in the combined z.
  row.statistic = k_nan;
  row.p = k_nan;
  row.df = 0;
  row.method = results::Method::NotComputable;
  row.zero_df_test.reset();
  row.note = std::move(why);
  row.signed_statistic.reset();
  return row;
}

// Only the occasion, site and note are set; every other field keeps the default of
// results::Component. The same placeholder goes into both the transience and the next-capture
// lists.
results::Component empty_batch(int t, int s) {
  results::Component row;
  row.occasion = t;
  row.site = s;
  row.note = k_empty_batch;
  return row;
}

// Why a transience table has no degree of freedom.
std::string transience_untested(const Mat& T) {
  // Called only for a 2 x 2 table that test_component marked zero_df_test. The first empty margin
  // found gives the reason, checking rows before columns. Reaching the last return means both rows
  // and column 0 hold animals, so the remaining empty margin is taken to be column 1.
  if (T.row(0).sum() == 0) {
    return "not tested: no animal of this batch was newly marked";
  }
  if (T.row(1).sum() == 0) {
    return "not tested: no animal of this batch had been marked before";
  }
  if (T.col(0).sum() == 0) {
    return "not tested: no animal of this batch was seen again";
  }
  return "not tested: every animal of this batch was seen again";
}

// Names of the rows and columns of the next-capture table of (t, s).
TableLabels next_capture_labels(const Mat& table, int t, int a) {
  // Columns come in blocks of a, one block per occasion: column c is occasion t + 1 + c / a, site
  // c % a + 1. For a = 2 and t = 3, columns 0..3 read occasion 4 site 1, 4/2, 5/1, 5/2. The labels
  // describe the unpooled table and are handed to pool_component together with it.
  TableLabels labels;
  labels.rows.emplace_back("newly marked");
  for (int u = 1; u <= a; ++u) {
    labels.rows.push_back("from site " + std::to_string(u));
  }
  for (Index c = 0; c < table.cols(); ++c) {
    labels.cols.push_back("occasion " + std::to_string(t + 1 + static_cast<int>(c / a)) + " site " +
                          std::to_string(static_cast<int>(c % a) + 1));
  }
  return labels;
}

// Matches the layout of immediate_table: row 0 is the merged mixture rows, rows 1..a are the
// bases, then a columns for occasion t + 1 and one merged column for everything later.
TableLabels immediate_labels(int t, int a) {
  TableLabels labels;
  labels.rows.push_back("released before " + std::to_string(t) + ", missed at " + std::to_string(t));
  for (int u = 1; u <= a; ++u) {
    labels.rows.push_back("released at " + std::to_string(t) + " in site " + std::to_string(u));
  }
  for (int v = 1; v <= a; ++v) {
    labels.cols.push_back("occasion " + std::to_string(t + 1) + " site " + std::to_string(v));
  }
  labels.cols.push_back("after occasion " + std::to_string(t + 1));
  return labels;
}

// The first a rows are the mixtures and the last a rows the bases. Columns start at t + 2 because
// later_table drops the t + 1 block; for example, with a = 2, column 2 is occasion t + 3, site 1.
TableLabels later_labels(const Mat& table, int t, int a) {
  TableLabels labels;
  for (int u = 1; u <= a; ++u) {
    labels.rows.push_back("released before " + std::to_string(t) + " in site " + std::to_string(u));
  }
  for (int u = 1; u <= a; ++u) {
    labels.rows.push_back("released at " + std::to_string(t) + " in site " + std::to_string(u));
  }
  for (Index c = 0; c < table.cols(); ++c) {
    labels.cols.push_back("occasion " + std::to_string(t + 2 + static_cast<int>(c / a)) + " site " +
                          std::to_string(static_cast<int>(c % a) + 1));
  }
  return labels;
}

// sqrt(statistic) with the sign of `direction`; 0 (never -0) when either is 0.
double signed_root(double direction, double statistic) {
  // A slightly negative statistic is clamped to 0 before the square root, so it gives 0 and not
  // NaN. For example, direction -1.5 and statistic 4 give -2.
  const double root = std::sqrt(std::max(statistic, 0.0));
  if (root == 0 || direction == 0) {
    return 0.0;
  }
  return direction > 0 ? root : -root;
}

// Sum of the signed statistics of the components that have one, and how many they are.
struct SignedSum {
  // z is the running sum of signed statistics and n their count, held as a double for
  // gof::combined_z.
  double z = 0;
  double n = 0;
};
SignedSum signed_sum(const TestResult& r) {
  SignedSum s;
  for (const auto& c : r.components) {
    // Rows whose signed statistic was reset (not_tested) or never set, and NaN values, are
    // skipped, so n counts only the components that were actually signed.
    if (c.signed_statistic && std::isfinite(*c.signed_statistic)) {
      s.z += *c.signed_statistic;
      s.n += 1;
    }
  }
  return s;
}

}  // namespace

// The last column of the release table is "never seen again" and row 0 is "newly marked". For a =
// 2, a release table of 3 x 5 gives last = 4 and before = 2: T(0,0) sums row 0 over columns 0..3,
// and T(1,0) sums rows 1..2 over those same columns.
Mat transience_table(const Mat& release) {
  const Index last = release.cols() - 1;
  const Index before = release.rows() - 1;
  Mat T(2, 2);
  T(0, 0) = release.row(0).head(last).sum();
  T(0, 1) = release(0, last);
  T(1, 0) = release.bottomRows(before).leftCols(last).sum();
  T(1, 1) = release.bottomRows(before).col(last).sum();
  return T;
}

// All a + 1 rows are kept, including any that are empty; pool_component and test_component deal
// with those.
Mat next_capture_table(const Mat& release) { return release.leftCols(release.cols() - 1); }

Mat site_return_table(const Mat& release) {
  const Index last = release.cols() - 1;
  const Index before = release.rows() - 1;
  Mat T(before, 2);
  // For each previously marked row u: column 0 holds how many were seen again at any later column,
  // column 1 how many were never seen again.
  T.col(0) = release.bottomRows(before).leftCols(last).rowwise().sum();
  T.col(1) = release.bottomRows(before).col(last);
  return T;
}

// The first a rows of testm are mixtures, the last a rows bases; rest is the number of columns
// after the t + 1 block. For a = 1 and a 2 x 3 input, rest = 2: T(0,0) = testm(0,0), T(0,1) =
// testm(0,1) + testm(0,2), T(1,0) = testm(1,0), T(1,1) = testm(1,1) + testm(1,2).
Mat immediate_table(const Mat& testm, int a) {
  const Index rest = testm.cols() - a;
  Mat T(1 + a, a + 1);
  T.block(0, 0, 1, a) = testm.topRows(a).leftCols(a).colwise().sum();
  T(0, a) = testm.topRows(a).rightCols(rest).sum();
  T.block(1, 0, a, a) = testm.bottomRows(a).leftCols(a);
  T.block(1, a, a, 1) = testm.bottomRows(a).rightCols(rest).rowwise().sum();
  return T;
}

Mat later_table(const Mat& testm, int a) { return testm.rightCols(testm.cols() - a); }

// Each (t, s) pushes exactly one row into transience and one into next, even for an empty batch,
// so the two lists stay aligned pair by pair in Test3G's order.
Test3gDirectional test3g_directional(const GroupView& view, const Console& console) {
  Test3gDirectional res;
  const ReleaseTables rt = release_tables(view.histories(), view.eff);
  for (int t = 2; t <= rt.K - 1; ++t) {
    for (int s = 1; s <= rt.a; ++s) {
      if (!rt.has_batch(t, s)) {
        say(console, "empty batch. So, skipping");
        res.transience.push_back(empty_batch(t, s));
        res.next.push_back(empty_batch(t, s));
        continue;
      }
      const Mat& release = rt.table(t, s);
      const int a = rt.a;

      PooledTable tr;
      tr.table = transience_table(release);
      // The transience table is never pooled, so this flag alone decides the exact test: it is set
      // when any expected count falls below stats::k_low_expected.
      tr.exact = (expvalct(tr.table).array() < stats::k_low_expected).any();
      tr.labels = {{"newly marked", "marked before"}, {"seen again later", "never seen again"}};
      say(console, occasion_site_line("component Test3G transience, occasion: ", t, s));
      show_matrix(console, "transience", tr.table);
      results::Component row = test_component(tr, t, s, console);
      // A zero-df table is reworded with its reason. A NaN statistic gets no signed statistic, so
      // it is left out of the combined z.
      if (row.zero_df_test) {
        row = not_tested(std::move(row), transience_untested(tr.table));
      } else if (!std::isnan(row.statistic)) {
        // Newly marked animals seen again less often than expected: transience, z > 0.
        const double expected = row.expected.size() > 0 ? row.expected(0, 0) : 0.0;
        // A positive value of E - O means fewer newly marked animals were seen again than
        // expected. For example, E = 10, O = 6 and statistic 2.25 give z = +1.5.
        row.signed_statistic = signed_root(expected - tr.table(0, 0), row.statistic);
      }
      res.transience.push_back(std::move(row));

      const Mat next = next_capture_table(release);
      // The unpooled table and its labels go into pooling, capped at k_max_pooling_passes passes;
      // the pooled result is what gets shown and tested.
      const PooledTable pooled = pool_component(next, console, k_max_pooling_passes, next_capture_labels(next, t, a));
      say(console, occasion_site_line("component Test3G next capture, occasion: ", t, s));
      show_matrix(console, "nextcapture", pooled.table);
      results::Component nrow = test_component(pooled, t, s, console);
      if (nrow.zero_df_test) {
        // The reason depends on whether any animal of the batch was seen again at all.
        nrow = not_tested(std::move(nrow), next.sum() == 0
                                               ? std::string("not tested: no animal of this batch was seen again")
                                               : std::string("not tested: the table of the animals seen again "
                                                             "has fewer than two non-empty rows or columns"));
      }
      res.next.push_back(std::move(nrow));
    }
  }
  return res;
}

TestmDirectional testm_directional(const GroupView& view, const Console& console) {
  TestmDirectional res;
  const int K = static_cast<int>(view.histories().cols());
  // a is the largest site code in the histories, or 0 for an empty matrix. With K < 4 the range t
  // = 2..K-2 is empty, so both lists stay empty.
  const int a = view.histories().size() == 0 ? 0 : static_cast<int>(view.histories().maxCoeff());
  if (K < 4) {
    return res;
  }
  const char* missing =
      "unavailable: at least one basis is missing (no animal released at this occasion in some "
      "site is in the table)";
  // With no site, each occasion still gets its rows, without building the m-array: immediate for t
  // = 2..K-2 and later for t = 2..K-3, the same counts as the normal path.
  if (a == 0) {
    for (int t = 2; t <= K - 2; ++t) {
      res.immediate.push_back(unavailable_occasion(t, missing));
      if (t <= K - 3) {
        res.later.push_back(unavailable_occasion(t, missing));
      }
    }
    return res;
  }
  // The m-array is built once; testm_table cuts each occasion's table out of it.
  const Mat marray = multimarray(view.histories(), view.eff);
  for (int t = 2; t <= K - 2; ++t) {
    const Mat table = testm_table(marray, t, a);

    const Mat imm = immediate_table(table, a);
    say(console, "component Test M immediate, occasion:" + num2str(t));
    // Checks run in order: a missing basis first, then an empty merged mixture row, and only then
    // the fit.
    if (basis_missing(imm, a)) {
      say(console, "unavailable, at least one basis is missing, at occasion " + num2str(t));
      res.immediate.push_back(unavailable_occasion(
          t,
          "unavailable: at least one basis is missing (no animal released at this occasion in some site was "
          "seen again)"));
    } else if (imm.row(0).sum() == 0) {
      say(console, "no mixture at occasion " + num2str(t));
      res.immediate.push_back(unavailable_occasion(
          t, "not tested: no animal released before this occasion and missed at it was seen again"));
    } else {
      results::Component row = test_mixture_table(imm, a, t, immediate_labels(t, a), console);
      // The signed statistic is set only when the fit is finite and the observed table kept its
      // full (1 + a) x (a + 1) shape; after pooling, row 0's first a columns would no longer be
      // the t + 1 captures.
      if (std::isfinite(row.statistic) && row.observed.rows() == 1 + a && row.observed.cols() == a + 1) {
        // The mixture row is row 0 of the table; its first a columns are the next capture at t + 1.
        const double excess = (row.observed.row(0).head(a) - row.expected.row(0).head(a)).sum();
        row.signed_statistic = signed_root(excess, row.statistic);
      }
      res.immediate.push_back(std::move(row));
    }

    // The later table needs columns beyond t + 1, which exist only up to t = K - 3.
    if (t > K - 3) {
      continue;
    }
    const Mat lat = later_table(table, a);
    say(console, "component Test M later, occasion:" + num2str(t));
    if (basis_missing(lat, a)) {
      say(console, "unavailable, at least one basis is missing, at occasion " + num2str(t));
      res.later.push_back(unavailable_occasion(
          t,
          "unavailable: at least one basis is missing (no animal released at this occasion in some site was "
          "missed at the next one and seen later)"));
    } else if (lat.topRows(a).sum() == 0) {
      say(console, "no mixture at occasion " + num2str(t));
      res.later.push_back(unavailable_occasion(
          t,
          "not tested: no animal released before this occasion and missed at it and at the next one was seen "
          "again"));
    } else {
      res.later.push_back(test_mixture_table(lat, a, t, later_labels(lat, t, a), console));
    }
  }
  return res;
}

namespace {

void add_transience_z(TestResult& r) {
  const SignedSum s = signed_sum(r);
  // Combines the signed rows into one N(0,1) value; render_directional later finds these
  // statistics by name, not by position.
  const gof::CombinedZ z = gof::combined_z(s.z, s.n);
  r.statistics.push_back(
      make_statistic("z", "N(0,1) statistic for transience (>0)", z.z, k_nan, z.p_two_sided, "two-sided"));
  r.statistics.push_back(make_statistic("z-transience", "N(0,1) statistic for transience (>0)", z.z, k_nan,
                                        gof::one_sided(z.z, z.p_two_sided), "one-sided (transience)"));
}

void add_trap_z(TestResult& r) {
  const SignedSum s = signed_sum(r);
  const gof::CombinedZ z = gof::combined_z(s.z, s.n);
  const double q = z.p_two_sided;
  // The one-sided P-values split q on the sign of z: for z = -1.96 (q about 0.05), happy is 0.025
  // and shy 0.975. A NaN q makes both NaN.
  const double happy = std::isnan(q) ? k_nan : (z.z < 0 ? q / 2 : 1 - q / 2);
  const double shy = std::isnan(q) ? k_nan : (z.z > 0 ? q / 2 : 1 - q / 2);
  const char* label = "N(0,1) signed statistic for trap-dependence (trap-happiness<0, trap-shyness>0)";
  r.statistics.push_back(make_statistic("z", label, z.z, k_nan, q, "two-sided"));
  r.statistics.push_back(make_statistic("z-trap-happiness", label, z.z, k_nan, happy, "one-sided (happiness)"));
  r.statistics.push_back(make_statistic("z-trap-shyness", label, z.z, k_nan, shy, "one-sided (shyness)"));
}

// Built by testm_result, then relabelled with the directional kind and its test name.
TestResult testm_like(results::TestKind kind, int gg, Components rows) {
  TestResult r = testm_result(gg, std::move(rows));
  r.kind = kind;
  r.test = results::test_name(kind);
  return r;
}

}  // namespace

TestResult transience_result(int gg, Components rows) {
  TestResult r = components_result(results::TestKind::Test3GTransience, gg, std::move(rows));
  add_transience_z(r);
  return r;
}

// The next-capture and later results carry no signed statistic, so they get no z lines.
TestResult next_capture_result(int gg, Components rows) {
  return components_result(results::TestKind::Test3GNext, gg, std::move(rows));
}

TestResult immediate_result(int gg, Components rows) {
  TestResult r = testm_like(results::TestKind::TestMImmediate, gg, std::move(rows));
  add_trap_z(r);
  return r;
}

TestResult later_result(int gg, Components rows) {
  return testm_like(results::TestKind::TestMLater, gg, std::move(rows));
}

Lines render_directional(const TestResult& r) {
  using results::TestKind;
  // Signed kinds get a leading z column; the Test3G kinds also get the site and the exact-test
  // flag.
  const bool test3g = r.kind == TestKind::Test3GTransience || r.kind == TestKind::Test3GNext;
  const bool signed_test = r.kind == TestKind::Test3GTransience || r.kind == TestKind::TestMImmediate;
  std::string title;
  if (r.kind == TestKind::Test3GTransience) {
    title = "TEST3G TRANSIENCE";
  } else if (r.kind == TestKind::Test3GNext) {
    title = "TEST3G NEXT CAPTURE";
  } else if (r.kind == TestKind::TestMImmediate) {
    title = "TEST M IMMEDIATE";
  } else {
    title = "TEST M LATER";
  }
  Lines out;
  out.push_back(title + ", group =" + num2str(r.group));
  std::string columns = signed_test ? "z, sta, pval, df, occ" : "sta, pval, df, occ";
  if (test3g) {
    columns += ", site, 1 if exact 0 otherwise";
  }
  out.push_back("========== Components of " + title + " (" + columns + ") ==========");
  for (const auto& c : r.components) {
    std::vector<double> v;
    if (signed_test) {
      v.push_back(c.signed_statistic.value_or(k_nan));
    }
    v.insert(v.end(), {c.statistic, c.p, c.df, static_cast<double>(c.occasion)});
    if (test3g) {
      v.push_back(static_cast<double>(c.site.value_or(0)));
      // The flag is 1 for an exact or pooled exact test, NaN when the component was not
      // computable, and 0 otherwise.
      v.push_back(c.method == results::Method::Exact || c.method == results::Method::PooledExact ? 1.0
                  : c.method == results::Method::NotComputable                                   ? k_nan
                                                                                                 : 0.0);
    }
    out.push_back(format_values("%7.3f", v));
  }
  out.push_back("------------- sum of " + title + " (sta, pval, df) ----------------------------------");
  // "chi2" is the sum of the tested rows that components_result and testm_result provide.
  const results::Statistic* sum = results::find_statistic(r, "chi2");
  out.push_back(format_values("%7.3f", {sum->value, sum->p, sum->df}));
  const results::Statistic* z = results::find_statistic(r, "z");
  // Only transience and immediate results carry "z" (added by add_transience_z and add_trap_z), so
  // the other two kinds skip these lines.
  if (z != nullptr) {
    if (r.kind == TestKind::Test3GTransience) {
      out.push_back("N(0,1) statistic for transience (>0) =" + num2str(z->value));
      out.push_back("P-level, two-sided test =" + num2str(z->p));
      out.push_back("P-level, one-sided test for transience =" +
                    num2str(results::find_statistic(r, "z-transience")->p));
    } else {
      out.push_back("N(0,1) signed statistic for trap-dependence =" + num2str(z->value));
      out.emplace_back("trap-happiness<0    trap-shyness>0 ");
      out.push_back("P-level, two-sided test =" + num2str(z->p));
      out.push_back("P-level, one-sided test for trap-happiness =" +
                    num2str(results::find_statistic(r, "z-trap-happiness")->p));
      out.push_back("P-level, one-sided test for trap-shyness =" +
                    num2str(results::find_statistic(r, "z-trap-shyness")->p));
    }
  }
  return out;
}

}  // namespace tallix::gofms
