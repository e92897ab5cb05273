// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/result.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "common/text.hpp"
#include "gof/components.hpp"
#include "gof/contingency.hpp"
#include "gof/listing.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"
#include "stats/independence.hpp"

namespace tallix::gof {

namespace {

using results::Component;
using results::k_nan;
using results::make_statistic;
using results::Method;
using results::Statistic;
using results::TestResult;

constexpr const char* k_untested_2x2 = "not tested: a row or a column of the table is empty";
constexpr const char* k_untested_2xk = "not tested: no degree of freedom left after pooling";

// A tested table whose expected values were all 2 or more is asymptotic; otherwise its
// statistic is the chi-square equivalent of the exact p-value.
Method method_of(double low) { return low > 0 ? Method::Exact : Method::Asymptotic; }

// Attaches the tested tables to the components, row for row: the observed counts, their
// expected values under independence (from the margins) and what pooling merged.
void attach_tables(std::vector<Component>& components, const TestedTables& tables) {
  const size_t n = std::min(components.size(), tables.size());
  for (size_t k = 0; k < n; ++k) {
    Component& c = components[k];
    const TestedTable& t = tables[k];
    c.observed = t.observed;
    if (static_cast<Index>(t.rows.size()) == t.observed.rows() &&
        static_cast<Index>(t.cols.size()) == t.observed.cols()) {
      c.row_labels = t.rows;
      c.column_labels = t.cols;
    }
    if (t.observed.size() > 0 && t.observed.sum() > 0) {
      c.expected = stats::expected_values(t.observed);
    }
    if (t.pooled.empty()) {
      continue;
    }
    if (c.method == Method::NotComputable) {
      c.note += "; " + t.pooled;
    } else {
      c.method = c.method == Method::Exact ? Method::PooledExact : Method::Pooled;
      c.note = t.pooled;
    }
  }
}

std::vector<Component> components_2x2(const Mat& result) {
  std::vector<Component> out;
  for (Index r = 0; r < result.rows(); ++r) {
    Component c;
    c.occasion = static_cast<int>(result(r, k22_component));
    c.df = result(r, k22_df);
    if (c.df > 0) {
      c.statistic = result(r, k22_chi2);
      c.p = result(r, k22_p_chi2);
      c.method = method_of(result(r, k22_low));
      c.signed_statistic = result(r, k22_z);
      c.lor = result(r, k22_lor);
      c.se_lor = result(r, k22_se_lor);
      c.g2 = result(r, k22_g2);
      c.p_g2 = result(r, k22_p_g2);
      c.low = result(r, k22_low);
      c.p_cochran = result(r, k22_p_cochran);
    } else {
      // An untested table still counts its cells in `low`, as its listing row shows.
      c.low = result(r, k22_low);
      c.note = k_untested_2x2;
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Component> components_2xk(const Mat& result) {
  std::vector<Component> out;
  for (Index r = 0; r < result.rows(); ++r) {
    Component c;
    c.occasion = static_cast<int>(result(r, k2k_component));
    c.df = result(r, k2k_df);
    if (c.df > 0) {
      c.statistic = result(r, k2k_chi2);
      c.p = result(r, k2k_p_chi2);
      c.method = method_of(result(r, k2k_low));
      c.g2 = result(r, k2k_g2);
      c.p_g2 = result(r, k2k_p_g2);
      c.low = result(r, k2k_low);
    } else {
      c.low = result(r, k2k_low);
      c.note = k_untested_2xk;
    }
    out.push_back(std::move(c));
  }
  return out;
}

void add_sums(TestResult& r, double ddl, double chi2, double g2) {
  r.statistics.push_back(make_statistic("chi2", "Quadratic Chi2", chi2, ddl, pchi2(chi2, ddl), "upper-tail"));
  r.statistics.push_back(make_statistic("G2", "G2", g2, ddl, pchi2(g2, ddl), "upper-tail"));
}

double df_sum(const TestResult& r) {
  double ddl = 0;
  for (const auto& c : r.components) {
    ddl += c.df;
  }
  return ddl;
}

const Statistic& need(const TestResult& r, const char* name) {
  const Statistic* s = results::find_statistic(r, name);
  assert(s != nullptr);
  return *s;
}

// A not-computable component prints as the untested row always did: its statistics 0
// (its count of low cells as kept).
double or_zero(const Component& c, double v) { return c.method == Method::NotComputable ? 0.0 : v; }
double or_zero(const Component& /*c*/, const std::optional<double>& v) { return v ? *v : 0.0; }

std::string row_line(const Component& c, std::initializer_list<double> decimals) {
  return format_values("__%4d__", {static_cast<double>(c.occasion), or_zero(c, c.df)}) +
         format_values("__%04.2f__", std::vector<double>(decimals));
}

void append_2x2(Lines& lines, const TestResult& r) {
  lines.emplace_back("component   df     z       LOR   S.E.LOR  chi2     G2");
  for (const auto& c : r.components) {
    lines.push_back(row_line(c, {or_zero(c, c.signed_statistic), or_zero(c, c.lor), or_zero(c, c.se_lor),
                                 or_zero(c, c.statistic), or_zero(c, c.g2)}));
  }
  lines.emplace_back("component   df   low nrs P(chi2) P(Cochran) P(G2)");
  for (const auto& c : r.components) {
    lines.push_back(row_line(c, {or_zero(c, c.low), or_zero(c, c.p), or_zero(c, c.p_cochran), or_zero(c, c.p_g2)}));
  }
}

void append_2xk(Lines& lines, const TestResult& r, size_t rows) {
  lines.emplace_back("component   df    chi2    G2");
  for (size_t k = 0; k < rows; ++k) {
    const Component& c = r.components[k];
    lines.push_back(row_line(c, {or_zero(c, c.statistic), or_zero(c, c.g2)}));
  }
  lines.emplace_back("component   df   low nrs P(chi2)  P(G2)");
  for (size_t k = 0; k < rows; ++k) {
    const Component& c = r.components[k];
    lines.push_back(row_line(c, {or_zero(c, c.low), or_zero(c, c.p), or_zero(c, c.p_g2)}));
  }
}

void append_sums(Lines& lines, const TestResult& r, bool spaced) {
  const Statistic& chi2 = need(r, "chi2");
  const Statistic& g2 = need(r, "G2");
  const char* eq = spaced ? " =" : "=";
  lines.push_back(labelled(std::string("df") + eq, chi2.df));
  lines.push_back(labelled(std::string("Quadratic Chi2") + eq, chi2.value));
  lines.push_back(labelled(std::string("P-level") + eq, chi2.p));
  lines.push_back(labelled(std::string("G2") + eq, g2.value));
  lines.push_back(labelled(std::string("P-level") + eq, g2.p));
}

}  // namespace

TestResult test3sr_result(int gg, const Mat& result, const TestedTables& tables) {
  TestResult r;
  r.test = "TEST3.SR";
  r.group = gg;
  r.components = components_2x2(result);
  attach_tables(r.components, tables);
  const RowVec tot = column_sums(result);
  const double ddl = tot(k22_df);
  if (!(ddl > 0)) {
    return r;
  }
  const CombinedZ z = combined_z(tot(k22_z), ddl);
  r.statistics.push_back(
      make_statistic("z", "N(0,1) statistic for transient(>0)", z.z, k_nan, z.p_two_sided, "two-sided"));
  r.statistics.push_back(make_statistic("z-one-sided", "N(0,1) statistic for transient(>0)", z.z, k_nan,
                                        one_sided(z.z, z.p_two_sided), "one-sided (transience)"));
  const PooledLor lor = pooled_lor(result);
  if (lor.available) {
    r.statistics.push_back(make_statistic("lor", "Log-Odds-Ratio (LOR)", lor.lor));
    r.statistics.push_back(
        make_statistic("zlor", "N(0,1) LOR statistic for transience (>0)", lor.z, k_nan, lor.p_two_sided, "two-sided"));
    r.statistics.push_back(make_statistic("zlor-one-sided", "N(0,1) LOR statistic for transience (>0)", lor.z, k_nan,
                                          one_sided(lor.z, lor.p_two_sided), "one-sided (transience)"));
  }
  add_sums(r, ddl, tot(k22_chi2), tot(k22_g2));
  return r;
}

TestResult test3sm_result(int gg, const Mat& result, const TestedTables& tables) {
  TestResult r;
  r.test = "TEST3.SM";
  r.group = gg;
  r.components = components_2xk(result);
  attach_tables(r.components, tables);
  // The last occasion has no later one to compare: never tested, never listed.
  if (!r.components.empty()) {
    r.components.pop_back();
  }
  const RowVec tot = column_sums(result);
  if (tot(k2k_df) > 0) {
    add_sums(r, tot(k2k_df), tot(k2k_chi2), tot(k2k_g2));
  }
  return r;
}

TestResult test2ct_result(int gg, const Mat& result, const TestedTables& tables) {
  TestResult r;
  r.test = "TEST2.CT";
  r.group = gg;
  r.components = components_2x2(result);
  attach_tables(r.components, tables);
  const RowVec tot = column_sums(result);
  const double ddl = tot(k22_df);
  if (!(ddl > 0)) {
    return r;
  }
  const CombinedZ z = combined_z(tot(k22_z), ddl);
  r.statistics.push_back(
      make_statistic("z", "N(0,1) signed statistic for trap-dependence", z.z, k_nan, z.p_two_sided, "two-sided"));
  const PooledLor lor = pooled_lor(result);
  if (lor.available) {
    r.statistics.push_back(make_statistic("lor", "logit(p*)-logit(p)", lor.mean));
    r.statistics.push_back(
        make_statistic("zlor", "N(0,1) LOR statistic for trap-dependence", lor.z, k_nan, lor.p_two_sided, "two-sided"));
  }
  add_sums(r, ddl, tot(k22_chi2), tot(k22_g2));
  return r;
}

TestResult test2cl_result(int gg, const Mat& result, const TestedTables& tables) {
  TestResult r;
  r.test = "TEST2.CL";
  r.group = gg;
  r.components = components_2xk(result);
  attach_tables(r.components, tables);
  const RowVec tot = column_sums(result);
  if (tot(k2k_df) > 0) {
    add_sums(r, tot(k2k_df), tot(k2k_chi2), tot(k2k_g2));
  }
  return r;
}

Lines render_test3sr(const TestResult& r) {
  Lines lines;
  lines.push_back(labelled("TEST3.SR, group =", r.group));
  append_2x2(lines, r);
  if (!(df_sum(r) > 0)) {
    return lines;
  }
  const Statistic& z = need(r, "z");
  lines.push_back(labelled("N(0,1) statistic for transient(>0) =", z.value));
  lines.push_back(labelled("P-level, two-sided test =", z.p));
  lines.push_back(labelled("P-level, one-sided test for transience =", need(r, "z-one-sided").p));
  if (const Statistic* zlor = results::find_statistic(r, "zlor")) {
    lines.push_back(labelled("Log-Odds-Ratio (LOR) =", need(r, "lor").value));
    lines.push_back(labelled("N(0,1) LOR statistic for transience (>0) =", zlor->value));
    lines.push_back(labelled("P-level, two-sided test =", zlor->p));
    lines.push_back(labelled("P-level, one-sided test for transience =", need(r, "zlor-one-sided").p));
  } else {
    lines.emplace_back("The Log-Odds-Ratio Statistic cannot be calculated");
  }
  append_sums(lines, r, true);
  return lines;
}

Lines render_test3sm(const TestResult& r) {
  Lines lines;
  lines.push_back(labelled("TEST3.SM, group =", r.group));
  append_2xk(lines, r, r.components.size());
  if (results::find_statistic(r, "chi2") != nullptr) {
    append_sums(lines, r, true);
  }
  return lines;
}

Lines render_test2ct(const TestResult& r) {
  Lines lines;
  lines.push_back(labelled("TEST2.CT, group =", r.group));
  append_2x2(lines, r);
  if (!(df_sum(r) > 0)) {
    return lines;
  }
  const Statistic& z = need(r, "z");
  lines.push_back(labelled("N(0,1) signed statistic for trap-dependence =", z.value));
  lines.emplace_back("trap-happiness<0    trap-shyness>0 ");
  lines.push_back(labelled("P-level, two-sided test =", z.p));
  if (const Statistic* zlor = results::find_statistic(r, "zlor")) {
    lines.push_back(labelled("logit(p*)-logit(p) =", need(r, "lor").value));
    lines.push_back(labelled("N(0,1) LOR statistic for trap-dependence =", zlor->value));
    lines.emplace_back("trap-happiness<0    trap-shyness>0 ");
    lines.push_back(labelled("P-level, two-sided test =", zlor->p));
  } else {
    lines.emplace_back("The Log-Odds-Ratio Statistic cannot be calculated");
  }
  append_sums(lines, r, true);
  return lines;
}

Lines render_test2cl(const TestResult& r) {
  Lines lines;
  lines.push_back(labelled("TEST2.CL, group=", r.group));
  append_2xk(lines, r, r.components.size());
  if (results::find_statistic(r, "chi2") != nullptr) {
    append_sums(lines, r, false);
  }
  return lines;
}

TestResult global_result(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m) {
  const Index g = effX.cols();
  assert(static_cast<Index>(m.size()) == g);
  double df_total = 0;
  double chi2_total = 0;
  double z3_sum = 0;
  double z2_sum = 0;
  double comp1 = 0;
  double comp2 = 0;
  for (Index l = 0; l < g; ++l) {
    const Vec eff = effX.col(l).cast<double>();
    const Mat& layer = m[static_cast<size_t>(l)];

    RowVec tot = column_sums(test3sr(X, eff));
    df_total += tot(k22_df);
    chi2_total += tot(k22_chi2);
    if (tot(k22_df) > 0) {
      z3_sum += tot(k22_z);
      comp1 += tot(k22_df);
    }

    tot = column_sums(test3sm(X, eff));
    df_total += tot(k2k_df);
    chi2_total += tot(k2k_chi2);

    tot = column_sums(test2cl(layer));
    df_total += tot(k2k_df);
    chi2_total += tot(k2k_chi2);

    tot = column_sums(test2ct(layer));
    df_total += tot(k22_df);
    chi2_total += tot(k22_chi2);
    if (tot(k22_df) > 0) {
      z2_sum += tot(k22_z);
      comp2 += tot(k22_df);
    }
  }
  // With no tested table the combined statistics are 0/0, NaN, and so are their p-levels.
  const CombinedZ z_trap = combined_z(z2_sum, comp2);
  const CombinedZ z = combined_z(z3_sum, comp1);

  TestResult r;
  r.test = "GLOBAL";
  r.group = 0;
  r.statistics.push_back(make_statistic("groups", "Global TEST, number of groups", static_cast<double>(g)));
  r.statistics.push_back(
      make_statistic("chi2", "Quadratic Chi2", chi2_total, df_total, pchi2(chi2_total, df_total), "upper-tail"));
  r.statistics.push_back(
      make_statistic("z-transience", "N(0,1) statistic for transient(>0)", z.z, k_nan, z.p_two_sided, "two-sided"));
  r.statistics.push_back(make_statistic("z-transience-one-sided", "N(0,1) statistic for transient(>0)", z.z, k_nan,
                                        one_sided(z.z, z.p_two_sided), "one-sided (transience)"));
  r.statistics.push_back(make_statistic("z-trap", "N(0,1) signed statistic for trap-dependence", z_trap.z, k_nan,
                                        z_trap.p_two_sided, "two-sided"));
  return r;
}

Lines render_global(const TestResult& r) {
  const Statistic& chi2 = need(r, "chi2");
  const Statistic& z = need(r, "z-transience");
  const Statistic& trap = need(r, "z-trap");
  Lines lines;
  lines.push_back(labelled("Global TEST, number of groups =", need(r, "groups").value));
  lines.push_back(labelled("df =", chi2.df));
  lines.push_back(labelled("Quadratic Chi2 =", chi2.value));
  lines.push_back(labelled("->P-level=", chi2.p));
  lines.push_back(labelled("N(0,1) statistic for transient(>0) =", z.value));
  lines.push_back(labelled("->P-level, two-sided test =", z.p));
  lines.push_back(labelled("->P-level, one-sided test for transience =", need(r, "z-transience-one-sided").p));
  lines.push_back(labelled("N(0,1) signed statistic for trap-dependence =", trap.value));
  lines.push_back(labelled("->P-level, two-sided test =", trap.p));
  return lines;
}

}  // namespace tallix::gof
