// SPDX-License-Identifier: GPL-3.0-or-later
#include "chat/chat.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/text.hpp"
#include "gof/contingency.hpp"
#include "gof/listing.hpp"
#include "gof/result.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"
#include "gofms/directional.hpp"
#include "gofms/result.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"

namespace tallix::chat {

namespace {

using results::Effect;
using results::Evidence;
using results::k_nan;
using results::make_statistic;
using results::Method;
using results::Statistic;
using results::TestResult;

// Sum of the "chi2" statistics of some tests (a test without one adds nothing).
struct Sum {
  double chi2 = 0;
  double df = 0;
  void add(const TestResult& t) {
    if (const Statistic* c = results::find_statistic(t, "chi2")) {
      chi2 += c->value;
      df += c->df;
    }
  }
};

double c_hat_of(const Sum& s) { return s.df > 0 ? s.chi2 / s.df : k_nan; }

// How many components the tests have, and how many were not computable, exact, pooled.
struct ComponentCount {
  int total = 0, exact = 0, pooled = 0, missing = 0;
  void add(const TestResult& t) {
    for (const auto& c : t.components) {
      total += 1;
      exact += c.method == Method::Exact || c.method == Method::PooledExact ? 1 : 0;
      pooled += c.method == Method::Pooled || c.method == Method::PooledExact ? 1 : 0;
      missing += c.method == Method::NotComputable ? 1 : 0;
    }
  }
};

// How the components were obtained.
void add_components_figure(TestResult& r, const ComponentCount& n) {
  std::string note = num2str(n.missing) + " of " + num2str(n.total) + " components were not computable; " +
                     num2str(n.exact) + " were tested exactly (too few animals for the chi-square law)";
  if (n.pooled > 0) {
    note += ", " + num2str(n.pooled) + " on pooled tables";
  }
  note += ".";
  r.statistics.push_back(
      make_statistic("not-computable", "Components not computable", n.missing, k_nan, k_nan, "", note));
}

// The reading of the evidence, and its c-hats as figures of the result.
void add_reading(TestResult& r, const Evidence& evidence) {
  const results::Reading reading = results::read(evidence);
  r.statistics.push_back(make_statistic("c-hat-used", "c-hat to use", reading.c_hat_used));
  if (std::isfinite(reading.c_hat_model)) {
    r.statistics.push_back(make_statistic("c-hat-model", "c-hat of the model to fit next", reading.c_hat_model));
  }
  r.reading = reading;
}

std::string trap_side(double z) { return std::isnan(z) ? "" : z < 0 ? "trap-happiness" : "trap-shyness"; }

// The signed statistics of the tested components of a 2 x 2 test, summed with their df.
struct SignedSum {
  double z = 0;
  double df = 0;
  void add(const TestResult& t) {
    for (const auto& c : t.components) {
      if (c.method != Method::NotComputable) {
        z += *c.signed_statistic;
        df += c.df;
      }
    }
  }
};

// The single-site tests of some groups, summed.
struct SingleSiteSums {
  Sum global, sr, ct;
  SignedSum z3, z2;  // TEST3.SR, TEST2.CT
  ComponentCount count;
  explicit SingleSiteSums(const std::vector<const SingleSiteTests*>& groups) {
    // The global sum goes test by test, each over the groups in order.
    for (auto test :
         {&SingleSiteTests::test3sr, &SingleSiteTests::test3sm, &SingleSiteTests::test2ct, &SingleSiteTests::test2cl}) {
      for (const SingleSiteTests* g : groups) {
        global.add(g->*test);
        count.add(g->*test);
      }
    }
    for (const SingleSiteTests* g : groups) {
      sr.add(g->test3sr);
      ct.add(g->test2ct);
      z3.add(g->test3sr);
      z2.add(g->test2ct);
    }
  }
};

constexpr const char* k_single_sum = "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL";

Evidence single_site_evidence(const SingleSiteSums& t) {
  const gof::CombinedZ z3 = gof::combined_z(t.z3.z, t.z3.df);
  const gof::CombinedZ z2 = gof::combined_z(t.z2.z, t.z2.df);
  Evidence e;
  e.test = k_single_sum;
  e.chi2 = t.global.chi2;
  e.df = t.global.df;
  e.p = gof::pchi2(t.global.chi2, t.global.df);
  e.components = t.count.total;
  e.not_computable = t.count.missing;
  e.directional.push_back({Effect::Transience, "TEST3.SR", t.sr.df > 0 ? gof::one_sided(z3.z, z3.p_two_sided) : k_nan,
                           t.sr.chi2, t.sr.df, "", results::Tail::OneSidedZ});
  e.directional.push_back({Effect::TrapDependence, "TEST2.CT", t.ct.df > 0 ? z2.p_two_sided : k_nan, t.ct.chi2, t.ct.df,
                           trap_side(z2.z), results::Tail::TwoSidedZ});
  return e;
}

// A directional component summed over the groups: its share of the global statistic and
// its signed statistics combined as each test combines them (their sum over sqrt(count)).
struct DirectionalSum {
  Sum share;
  double z_sum = 0;
  double n = 0;
  void add(const TestResult& t) {
    share.add(t);
    for (const auto& c : t.components) {
      if (c.signed_statistic && std::isfinite(*c.signed_statistic)) {
        z_sum += *c.signed_statistic;
        n += 1;
      }
    }
  }
  gof::CombinedZ z() const { return gof::combined_z(z_sum, n); }
};

// The JMV-AS likelihood-ratio test of an overall multisite test: its "as" minus its "jmv",
// when both are there, AS is finite and has more df.
std::optional<Sum> lrt_of(const std::optional<TestResult>& overall) {
  if (!overall) {
    return std::nullopt;
  }
  const Statistic* as = results::find_statistic(*overall, "as");
  const Statistic* jmv = results::find_statistic(*overall, "jmv");
  if (as == nullptr || jmv == nullptr || !std::isfinite(as->value) || !(as->df > jmv->df)) {
    return std::nullopt;
  }
  return Sum{as->value - jmv->value, as->df - jmv->df};
}

// The multisite tests of some groups, summed.
struct MultisiteSums {
  Sum jmv;  // Test3G + Test M
  Sum lrt;  // JMV-AS likelihood-ratio tests
  Sum wbwa;
  DirectionalSum transience;  // the transience component of Test3G
  DirectionalSum immediate;   // the immediate component of Test M
  bool lrt_computable = true;
  ComponentCount count;  // of Test3G and Test M
  explicit MultisiteSums(const std::vector<const MultisiteTests*>& groups) {
    for (const MultisiteTests* g : groups) {
      // Test3G + Test M of the group, then added to the sum over groups.
      Sum group;
      group.add(g->test3g);
      group.add(g->testm);
      jmv.chi2 += group.chi2;
      jmv.df += group.df;
      wbwa.add(g->wbwa);
      transience.add(g->transience);
      immediate.add(g->immediate);
      count.add(g->test3g);
      count.add(g->testm);
      if (const std::optional<Sum> one = lrt_of(g->overall)) {
        lrt.chi2 += one->chi2;
        lrt.df += one->df;
      } else {
        lrt_computable = false;
      }
    }
  }
};

// The AS model is the model of the multisite tests; its global test is JMV's (Test3G +
// Test M) plus the likelihood-ratio test of JMV against AS, read as a directional
// component whose effect is the JMV structure. Without that test, the JMV model's global
// test alone. Each directional component accounts for its share of the global test
// (whole minus part, as the components of an unpooled table add up).
Evidence multisite_evidence(const MultisiteSums& m) {
  const Sum as{m.jmv.chi2 + m.lrt.chi2, m.jmv.df + m.lrt.df};
  Evidence e;
  e.test = m.lrt_computable ? "Test3G + Test M + LRT JMV-AS" : "Test3G + Test M";
  const Sum global = m.lrt_computable ? as : m.jmv;
  e.chi2 = global.chi2;
  e.df = global.df;
  e.p = gof::pchi2(global.chi2, global.df);
  e.components = m.count.total;
  e.not_computable = m.count.missing;
  const gof::CombinedZ zt = m.transience.z();
  const gof::CombinedZ zi = m.immediate.z();
  e.directional.push_back({Effect::Transience, "Test3G transience component",
                           m.transience.n > 0 ? gof::one_sided(zt.z, zt.p_two_sided) : k_nan, m.transience.share.chi2,
                           m.transience.share.df, "", results::Tail::OneSidedZ});
  e.directional.push_back({Effect::TrapDependence, "Test M immediate component",
                           m.immediate.n > 0 ? zi.p_two_sided : k_nan, m.immediate.share.chi2, m.immediate.share.df,
                           trap_side(zi.z), results::Tail::TwoSidedZ});
  e.directional.push_back(
      {Effect::Memory, "WBWA", m.wbwa.df > 0 ? gof::pchi2(m.wbwa.chi2, m.wbwa.df) : k_nan, m.wbwa.chi2, m.wbwa.df, ""});
  if (m.lrt_computable) {
    e.directional.push_back({Effect::SiteDependence, "LRT JMV-AS",
                             m.lrt.df > 0 ? gof::pchi2(std::max(m.lrt.chi2, 0.0), m.lrt.df) : k_nan, m.lrt.chi2,
                             m.lrt.df, ""});
  }
  return e;
}

}  // namespace

SingleSiteTests single_site_tests(int group, const HistoryMatrix& X, const Vec& eff, const Mat& marray) {
  return {gof::test3sr_result(group, gof::test3sr(X, eff)), gof::test3sm_result(group, gof::test3sm(X, eff)),
          gof::test2ct_result(group, gof::test2ct(marray)), gof::test2cl_result(group, gof::test2cl(marray))};
}

MultisiteTests multisite_tests(int group, const gofms::GroupView& view, const gofms::Console& console) {
  MultisiteTests t;
  t.test3g = gofms::components_result(results::TestKind::Test3G, group, gofms::test3g_components(view, console).test3g);
  t.testm = gofms::testm_result(group, gofms::testm_components(view, console));
  t.wbwa = gofms::components_result(results::TestKind::Wbwa, group, gofms::test3g_split_components(view, console).wbwa);
  t.transience = gofms::transience_result(group, gofms::test3g_directional(view, console).transience);
  t.immediate = gofms::immediate_result(group, gofms::testm_directional(view, console).immediate);
  return t;
}

Evidence evidence(const std::vector<const SingleSiteTests*>& groups) {
  return single_site_evidence(SingleSiteSums(groups));
}

Evidence evidence(const std::vector<const MultisiteTests*>& groups) {
  return multisite_evidence(MultisiteSums(groups));
}

TestResult summary(const std::vector<const SingleSiteTests*>& groups) {
  const SingleSiteSums t(groups);
  TestResult r = results::make_test_result(results::TestKind::CHat, 0);
  const Evidence e = single_site_evidence(t);
  r.statistics.push_back(
      make_statistic("chi2", std::string("Global test (") + k_single_sum + ")", e.chi2, e.df, e.p, "upper-tail"));
  r.statistics.push_back(make_statistic("c-hat", std::string("c-hat = chi2/df (") + k_single_sum + ")",
                                        e.df > 0 ? e.chi2 / e.df : k_nan, e.df));
  // The signed statistics combined as the global tests combine them.
  const gof::CombinedZ z3 = gof::combined_z(t.z3.z, t.z3.df);
  const gof::CombinedZ z2 = gof::combined_z(t.z2.z, t.z2.df);
  r.statistics.push_back(make_statistic("z-transience", "Transience, N(0,1) statistic of TEST3.SR", z3.z, k_nan,
                                        gof::one_sided(z3.z, z3.p_two_sided), "one-sided (transience)"));
  r.statistics.push_back(make_statistic("z-trap", "Trap-dependence, N(0,1) statistic of TEST2.CT", z2.z, k_nan,
                                        z2.p_two_sided, "two-sided"));
  add_components_figure(r, t.count);
  add_reading(r, e);
  return r;
}

TestResult summary(const std::vector<const MultisiteTests*>& groups) {
  const MultisiteSums m(groups);
  TestResult r = results::make_test_result(results::TestKind::CHat, 0);
  const Sum as{m.jmv.chi2 + m.lrt.chi2, m.jmv.df + m.lrt.df};
  r.statistics.push_back(make_statistic("chi2", "Global test (Test3G + Test M, JMV model)", m.jmv.chi2, m.jmv.df,
                                        gof::pchi2(m.jmv.chi2, m.jmv.df), "upper-tail"));
  r.statistics.push_back(
      make_statistic("c-hat-jmv", "c-hat = chi2/df (Test3G + Test M, JMV model)", c_hat_of(m.jmv), m.jmv.df));
  r.statistics.push_back(make_statistic(
      "c-hat-as", "c-hat = chi2/df (Test3G + Test M + LRT JMV-AS, AS model)", m.lrt_computable ? c_hat_of(as) : k_nan,
      m.lrt_computable ? as.df : k_nan, k_nan, "",
      m.lrt_computable ? "" : "Not computable: the JMV-AS likelihood-ratio test could not be computed."));
  r.statistics.push_back(make_statistic("wbwa", "Test WBWA (memory of the previous site)",
                                        m.wbwa.df > 0 ? m.wbwa.chi2 : k_nan, m.wbwa.df,
                                        m.wbwa.df > 0 ? gof::pchi2(m.wbwa.chi2, m.wbwa.df) : k_nan, "upper-tail"));
  const gof::CombinedZ zt = m.transience.z();
  const gof::CombinedZ zi = m.immediate.z();
  r.statistics.push_back(make_statistic("z-transience",
                                        "Transience, N(0,1) statistic of the Test3G transience component", zt.z, k_nan,
                                        gof::one_sided(zt.z, zt.p_two_sided), "one-sided (transience)"));
  const double q = zi.p_two_sided;
  const std::string label = "Trap-dependence, N(0,1) statistic of the Test M immediate component";
  r.statistics.push_back(make_statistic("z-trap-happiness", label, zi.z, k_nan,
                                        std::isnan(q) ? k_nan : (zi.z < 0 ? q / 2 : 1 - q / 2),
                                        "one-sided (happiness)"));
  r.statistics.push_back(make_statistic("z-trap-shyness", label, zi.z, k_nan,
                                        std::isnan(q) ? k_nan : (zi.z > 0 ? q / 2 : 1 - q / 2), "one-sided (shyness)"));
  const Sum without{m.jmv.chi2 - m.transience.share.chi2 - m.immediate.share.chi2,
                    m.jmv.df - m.transience.share.df - m.immediate.share.df};
  r.statistics.push_back(
      make_statistic("c-hat-jmv-without-structural",
                     "c-hat = chi2/df (Test3G + Test M without the transience and immediate components, JMV model)",
                     without.df > 0 ? std::max(without.chi2, 0.0) / without.df : k_nan, without.df));
  add_components_figure(r, m.count);
  add_reading(r, multisite_evidence(m));
  if (groups.size() == 1 && groups.front()->overall) {
    r.fits = groups.front()->overall->fits;
  }
  return r;
}

Lines render(const TestResult& summary) {
  Lines lines;
  lines.push_back("SUMMARY AND C-HAT, " + results::group_label(summary));
  for (const auto& s : summary.statistics) {
    std::string line = s.label + " =" + num2str(s.value);
    if (!std::isnan(s.df)) {
      line += ", df =" + num2str(s.df);
    }
    if (!std::isnan(s.p)) {
      line += ", P-level" + (s.p_kind.empty() || s.p_kind == "upper-tail" ? std::string() : " " + s.p_kind) + " =" +
              num2str(s.p);
    }
    lines.push_back(line);
    if (!s.reading.empty()) {
      lines.push_back("  " + s.reading);
    }
  }
  if (summary.reading) {
    lines.push_back(std::string("Reading: ") + results::code_name(summary.reading->code));
    lines.push_back("  " + summary.reading->text);
  }
  return lines;
}

}  // namespace tallix::chat
