// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/result.hpp"

#include <cassert>
#include <cmath>
#include <string>

#include "common/text.hpp"
#include "gof/components.hpp"
#include "gof/contingency.hpp"
#include "gof/listing.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"

namespace tallix::gof {

namespace {

using results::Component;
using results::k_nan;
using results::make_statistic;
using results::Method;
using results::Statistic;
using results::TestResult;

// Appends the summed Pearson chi2 and G2, both on the summed df, each with its upper-tail p-level
// from pchi2.
void add_sums(TestResult& r, const ComponentSums& sums) {
  r.statistics.push_back(
      make_statistic("chi2", "Quadratic Chi2", sums.chi2, sums.df, pchi2(sums.chi2, sums.df), "upper-tail"));
  r.statistics.push_back(make_statistic("G2", "G2", sums.g2, sums.df, pchi2(sums.g2, sums.df), "upper-tail"));
}

// Adds the df of every component as stored, untested ones included. render_signed uses this sum to
// decide whether a summary follows the tables.
double df_sum(const TestResult& r) {
  double ddl = 0;
  for (const auto& c : r.components) {
    ddl += c.df;
  }
  return ddl;
}

// Callers ask only for names the matching builder pushes in that case, e.g. "z-one-sided" only
// when t.one_sided. The assert is the only check.
const Statistic& need(const TestResult& r, const char* name) {
  const Statistic* s = results::find_statistic(r, name);
  assert(s != nullptr);
  return *s;
}

// A not-computable component prints as the untested row always did: its statistics 0
// (its count of low cells as kept).
double or_zero(const Component& c, double v) { return c.method == Method::NotComputable ? 0.0 : v; }
// An absent optional value prints as 0, whatever the component's method.
double or_zero(const Component& /*c*/, const std::optional<double>& v) { return v ? *v : 0.0; }

// Every row starts with the occasion and the df in the integer format, followed by the given
// values in the two-decimal format.
std::string row_line(const Component& c, std::initializer_list<double> decimals) {
  return format_values("__%4d__", {static_cast<double>(c.occasion), or_zero(c, c.df)}) +
         format_values("__%04.2f__", std::vector<double>(decimals));
}

// Two blocks over the same components: first the statistics, then the low-cell count and the three
// p-levels. Each component therefore appears on two rows.
void append_2x2(Lines& lines, const TestResult& r) {
  lines.emplace_back("component   df     z       LOR   S.E.LOR  chi2     G2");
  for (const auto& c : r.components) {
    // Each value goes through or_zero, so a not-computable component prints zeros.
    lines.push_back(row_line(c, {or_zero(c, c.signed_statistic), or_zero(c, c.lor), or_zero(c, c.se_lor),
                                 or_zero(c, c.statistic), or_zero(c, c.g2)}));
  }
  lines.emplace_back("component   df   low nrs P(chi2) P(Cochran) P(G2)");
  for (const auto& c : r.components) {
    lines.push_back(row_line(c, {or_zero(c, c.low), or_zero(c, c.p), or_zero(c, c.p_cochran), or_zero(c, c.p_g2)}));
  }
}

// rows is the number of leading components to list; render_2xk passes all of them.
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

// spaced selects "df =" or "df=" so that each test keeps its own listing. The chi2 statistic
// supplies the df line; G2 contributes only its value and p.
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

// TEST3.SM and TEST2.CL: the components and, when some was tested, the sums.
TestResult result_2xk(results::TestKind kind, int gg, Components components) {
  TestResult r = results::make_test_result(kind, gg);
  r.components = std::move(components);
  const ComponentSums sums = sum_components(r.components);
  // Sums are added only when some component was tested. render_2xk prints them only when "chi2" is
  // present, so the listing follows this same test.
  if (sums.df > 0) {
    add_sums(r, sums);
  }
  return r;
}

// Their listings: the group line, the component blocks and the sums when there are some.
Lines render_2xk(const TestResult& r, const char* group_label, bool spaced) {
  Lines lines;
  lines.push_back(labelled(group_label, r.group));
  append_2xk(lines, r, r.components.size());
  // No "chi2" statistic means nothing was tested, and the listing ends after the component blocks.
  if (results::find_statistic(r, "chi2") != nullptr) {
    append_sums(lines, r, spaced);
  }
  return lines;
}

// TEST3.SR and TEST2.CT: 2 x 2 components whose signed statistics are combined into a
// z and a pooled log-odds-ratio, with the sums. They differ in words only, and TEST3.SR
// adds one-sided p-levels (its alternative, transience, has a sign).
struct SignedTest {
  results::TestKind kind;
  const char* z_label;
  const char* lor_label;
  // This pointer to member selects which PooledLor field becomes the value of the "lor" statistic.
  double PooledLor::*lor_value;  // TEST3.SR shows the pooled LOR, TEST2.CT the mean logit difference
  const char* zlor_label;
  bool one_sided;         // with one-sided p-levels for transience
  const char* sign_line;  // the line saying what each sign means; nullptr when there is none
};

// TEST3.SR shows the pooled LOR (sum / sqrt(count)), adds one-sided p-levels, and prints no sign
// line.
constexpr SignedTest k_test3sr{results::TestKind::Test3Sr,
                               "N(0,1) statistic for transient(>0)",
                               "Log-Odds-Ratio (LOR)",
                               &PooledLor::lor,
                               "N(0,1) LOR statistic for transience (>0)",
                               true,
                               nullptr};
// TEST2.CT shows the mean (sum / count), has only two-sided p-levels, and prints the sign line,
// with its trailing space kept as written.
constexpr SignedTest k_test2ct{results::TestKind::Test2Ct,
                               "N(0,1) signed statistic for trap-dependence",
                               "logit(p*)-logit(p)",
                               &PooledLor::mean,
                               "N(0,1) LOR statistic for trap-dependence",
                               false,
                               "trap-happiness<0    trap-shyness>0 "};

TestResult signed_result(const SignedTest& t, int gg, Components components) {
  TestResult r = results::make_test_result(t.kind, gg);
  r.components = std::move(components);
  const ComponentSums sums = sum_components(r.components);
  // With nothing tested the result holds components only. render_signed then stops after the
  // tables when its df_sum is not positive.
  if (!(sums.df > 0)) {
    return r;
  }
  // The signed statistics are combined over the summed df, one df per 2 x 2 component. For
  // example, z values 1 and 2 over 2 df give 3 / sqrt(2), about 2.12.
  const CombinedZ z = combined_z(sums.z, sums.df);
  r.statistics.push_back(make_statistic("z", t.z_label, z.z, k_nan, z.p_two_sided, "two-sided"));
  if (t.one_sided) {
    r.statistics.push_back(
        make_statistic("z-one-sided", t.z_label, z.z, k_nan, one_sided(z.z, z.p_two_sided), "one-sided (transience)"));
  }
  const PooledLor lor = pooled_lor(sums);
  // When no table has a log odds ratio, none of the LOR statistics are added, and the listing
  // prints a sentence in their place.
  if (lor.available) {
    r.statistics.push_back(make_statistic("lor", t.lor_label, lor.*t.lor_value));
    r.statistics.push_back(make_statistic("zlor", t.zlor_label, lor.z, k_nan, lor.p_two_sided, "two-sided"));
    if (t.one_sided) {
      r.statistics.push_back(make_statistic("zlor-one-sided", t.zlor_label, lor.z, k_nan,
                                            one_sided(lor.z, lor.p_two_sided), "one-sided (transience)"));
    }
  }
  // chi2 and G2 come last, which is their position in the listing.
  add_sums(r, sums);
  return r;
}

// Its listing: a statistic's line, the sign line, and its p-levels.
void append_signed(Lines& lines, const SignedTest& t, const TestResult& r, const Statistic& s,
                   const char* one_sided_name) {
  lines.push_back(labelled(s.label + " =", s.value));
  if (t.sign_line != nullptr) {
    lines.emplace_back(t.sign_line);
  }
  lines.push_back(labelled("P-level, two-sided test =", s.p));
  if (t.one_sided) {
    // The one-sided p is looked up under its own name, because the statistic passed in carries
    // only the two-sided p.
    lines.push_back(labelled("P-level, one-sided test for transience =", need(r, one_sided_name).p));
  }
}

Lines render_signed(const SignedTest& t, const TestResult& r) {
  Lines lines;
  lines.push_back(labelled(std::string(results::test_name(t.kind)) + ", group =", r.group));
  append_2x2(lines, r);
  // The combined z and the sums print only when some component has df; otherwise only the two
  // tables appear.
  if (!(df_sum(r) > 0)) {
    return lines;
  }
  append_signed(lines, t, r, need(r, "z"), "z-one-sided");
  // "zlor" is present exactly when pooled_lor was available, and "lor" was pushed alongside it.
  if (const Statistic* zlor = results::find_statistic(r, "zlor")) {
    const Statistic& lor = need(r, "lor");
    lines.push_back(labelled(lor.label + " =", lor.value));
    append_signed(lines, t, r, *zlor, "zlor-one-sided");
  } else {
    lines.emplace_back("The Log-Odds-Ratio Statistic cannot be calculated");
  }
  // The signed tests always print their sums with the spaced " =".
  append_sums(lines, r, true);
  return lines;
}

}  // namespace

TestResult test3sr_result(int gg, Components components) { return signed_result(k_test3sr, gg, std::move(components)); }

TestResult test3sm_result(int gg, Components components) {
  return result_2xk(results::TestKind::Test3Sm, gg, std::move(components));
}

TestResult test2ct_result(int gg, Components components) { return signed_result(k_test2ct, gg, std::move(components)); }

TestResult test2cl_result(int gg, Components components) {
  return result_2xk(results::TestKind::Test2Cl, gg, std::move(components));
}

Lines render_test3sr(const TestResult& r) { return render_signed(k_test3sr, r); }

// TEST3.SM writes "group =" and uses the spaced sums.
Lines render_test3sm(const TestResult& r) { return render_2xk(r, "TEST3.SM, group =", true); }

Lines render_test2ct(const TestResult& r) { return render_signed(k_test2ct, r); }

// TEST2.CL writes "group=" without a space and uses the unspaced sums, each kept as the test
// prints it.
Lines render_test2cl(const TestResult& r) { return render_2xk(r, "TEST2.CL, group=", false); }

TestResult global_result(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m) {
  // There is one group per column of effX, and m must hold one layer per group.
  const Index g = effX.cols();
  assert(static_cast<Index>(m.size()) == g);
  double df_total = 0;
  double chi2_total = 0;
  double z3_sum = 0;
  double z2_sum = 0;
  double comp1 = 0;
  double comp2 = 0;
  for (Index l = 0; l < g; ++l) {
    // Column l of the counts becomes the weight vector of group l for both TEST3 tests, while the
    // TEST2 tests read layer l of m.
    const Vec eff = effX.col(l).cast<double>();
    const Mat& layer = m[static_cast<size_t>(l)];

    const ComponentSums sr = sum_components(test3sr(X, eff));
    const ComponentSums sm = sum_components(test3sm(X, eff));
    const ComponentSums cl = sum_components(test2cl(layer));
    const ComponentSums ct = sum_components(test2ct(layer));
    // df and chi2 are summed over all four tests of every group into one quadratic statistic.
    for (const ComponentSums* s : {&sr, &sm, &cl, &ct}) {
      df_total += s->df;
      chi2_total += s->chi2;
    }
    // Only TEST3.SR and TEST2.CT carry signed statistics. A test with no df adds neither its z nor
    // its df, so it does not dilute the combined z.
    if (sr.df > 0) {
      z3_sum += sr.z;
      comp1 += sr.df;
    }
    if (ct.df > 0) {
      z2_sum += ct.z;
      comp2 += ct.df;
    }
  }
  // With no tested table the combined statistics are 0/0, NaN, and so are their p-levels.
  const CombinedZ z_trap = combined_z(z2_sum, comp2);
  const CombinedZ z = combined_z(z3_sum, comp1);

  // Group 0 marks a result taken over all groups.
  TestResult r = results::make_test_result(results::TestKind::SingleSiteGlobal, 0);
  // The number of groups is stored as a statistic value so that the listing can print it.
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
  // All three names are pushed by global_result in every case, so these lookups always succeed for
  // its results.
  const Statistic& chi2 = need(r, "chi2");
  const Statistic& z = need(r, "z-transience");
  const Statistic& trap = need(r, "z-trap");
  Lines lines;
  lines.push_back(labelled("Global TEST, number of groups =", need(r, "groups").value));
  lines.push_back(labelled("df =", chi2.df));
  lines.push_back(labelled("Quadratic Chi2 =", chi2.value));
  // The labels, including the "->" prefixes and the missing spaces before "=", are printed as
  // written.
  lines.push_back(labelled("->P-level=", chi2.p));
  lines.push_back(labelled("N(0,1) statistic for transient(>0) =", z.value));
  lines.push_back(labelled("->P-level, two-sided test =", z.p));
  lines.push_back(labelled("->P-level, one-sided test for transience =", need(r, "z-transience-one-sided").p));
  lines.push_back(labelled("N(0,1) signed statistic for trap-dependence =", trap.value));
  lines.push_back(labelled("->P-level, two-sided test =", trap.p));
  return lines;
}

}  // namespace tallix::gof
