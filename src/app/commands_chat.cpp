// SPDX-License-Identifier: GPL-3.0-or-later
// "Summary and c-hat", in both goodness-of-fit menus: a summary of the data set, whatever
// groups the pop-up selects: the global test of every group and of all groups summed, its
// c-hat, and the directional tests, read together by results::read (reading.hpp) into
// what they mean and the model to fit next. Single-site data read TEST3.SR, TEST3.SM,
// TEST2.CT and TEST2.CL; multisite data Test3G, Test M, WBWA and the JMV-AS
// likelihood-ratio test, with the transience component of Test3G and the immediate
// component of Test M.
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "app/group_view.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "common/text.hpp"
#include "gof/contingency.hpp"
#include "gof/listing.hpp"
#include "gof/marray.hpp"
#include "gof/result.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"
#include "gofms/directional.hpp"
#include "gofms/result.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"
#include "results/reading.hpp"

namespace tallix::app {

namespace {

using results::Directional;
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
};
Sum sum_of(const std::vector<const TestResult*>& tests) {
  Sum s;
  for (const TestResult* t : tests) {
    if (const Statistic* c = results::find_statistic(*t, "chi2")) {
      s.chi2 += c->value;
      s.df += c->df;
    }
  }
  return s;
}

double c_hat_of(const Sum& s) { return s.df > 0 ? s.chi2 / s.df : k_nan; }

// How many components the tests have, and how many were not computable, exact, pooled.
struct ComponentCount {
  int total = 0, exact = 0, pooled = 0, missing = 0;
};
ComponentCount count_components(const std::vector<const TestResult*>& tests) {
  ComponentCount n;
  for (const TestResult* t : tests) {
    for (const auto& c : t->components) {
      n.total += 1;
      n.exact += c.method == Method::Exact || c.method == Method::PooledExact ? 1 : 0;
      n.pooled += c.method == Method::Pooled || c.method == Method::PooledExact ? 1 : 0;
      n.missing += c.method == Method::NotComputable ? 1 : 0;
    }
  }
  return n;
}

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

// The listing of a c-hat result: its figures, then its reading.
Lines render(const TestResult& r) {
  Lines lines;
  lines.push_back("SUMMARY AND C-HAT, " + results::group_label(r));
  for (const auto& s : r.statistics) {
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
  if (r.reading) {
    lines.push_back(std::string("Reading: ") + results::code_name(r.reading->code));
    lines.push_back("  " + r.reading->text);
  }
  return lines;
}

std::string trap_side(double z) { return std::isnan(z) ? "" : z < 0 ? "trap-happiness" : "trap-shyness"; }

// The single-site tests of a group or of groups summed.
struct SingleSiteTests {
  std::vector<const TestResult*> sr, sm, ct, cl;
  double z3 = 0, df3 = 0, z2 = 0, df2 = 0;  // signed statistics of the tested components
  std::vector<const TestResult*> every() const {
    std::vector<const TestResult*> all = sr;
    all.insert(all.end(), sm.begin(), sm.end());
    all.insert(all.end(), ct.begin(), ct.end());
    all.insert(all.end(), cl.begin(), cl.end());
    return all;
  }
  void add(const TestResult& t) {
    (t.test == "TEST3.SR" ? sr : t.test == "TEST3.SM" ? sm : t.test == "TEST2.CT" ? ct : cl).push_back(&t);
    if (t.test == "TEST3.SR" || t.test == "TEST2.CT") {
      for (const auto& c : t.components) {
        if (c.method != Method::NotComputable) {
          (t.test == "TEST3.SR" ? z3 : z2) += *c.signed_statistic;
          (t.test == "TEST3.SR" ? df3 : df2) += c.df;
        }
      }
    }
  }
};

constexpr const char* k_single_sum = "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL";

// The evidence of the single-site global test: the sum of the four tests, transience from
// TEST3.SR (one-sided) and trap-dependence from TEST2.CT (two-sided), each with its share of
// the sum.
Evidence single_site_evidence(const SingleSiteTests& t) {
  const Sum global = sum_of(t.every());
  const Sum sr = sum_of(t.sr);
  const Sum ct = sum_of(t.ct);
  const gof::CombinedZ z3 = gof::combined_z(t.z3, t.df3);
  const gof::CombinedZ z2 = gof::combined_z(t.z2, t.df2);
  const ComponentCount n = count_components(t.every());
  Evidence e;
  e.test = k_single_sum;
  e.chi2 = global.chi2;
  e.df = global.df;
  e.p = gof::pchi2(global.chi2, global.df);
  e.components = n.total;
  e.not_computable = n.missing;
  e.directional.push_back({Effect::Transience, "TEST3.SR", sr.df > 0 ? gof::one_sided(z3.z, z3.p_two_sided) : k_nan,
                           sr.chi2, sr.df, "", results::Tail::OneSidedZ});
  e.directional.push_back({Effect::TrapDependence, "TEST2.CT", ct.df > 0 ? z2.p_two_sided : k_nan, ct.chi2, ct.df,
                           trap_side(z2.z), results::Tail::TwoSidedZ});
  return e;
}

TestResult single_site_summary(const SingleSiteTests& t) {
  TestResult r;
  r.test = "C-HAT";
  const Evidence e = single_site_evidence(t);
  r.statistics.push_back(
      make_statistic("chi2", std::string("Global test (") + k_single_sum + ")", e.chi2, e.df, e.p, "upper-tail"));
  r.statistics.push_back(make_statistic("c-hat", std::string("c-hat = chi2/df (") + k_single_sum + ")",
                                        e.df > 0 ? e.chi2 / e.df : k_nan, e.df));
  // The signed statistics combined as the global tests combine them.
  const gof::CombinedZ z3 = gof::combined_z(t.z3, t.df3);
  const gof::CombinedZ z2 = gof::combined_z(t.z2, t.df2);
  r.statistics.push_back(make_statistic("z-transience", "Transience, N(0,1) statistic of TEST3.SR", z3.z, k_nan,
                                        gof::one_sided(z3.z, z3.p_two_sided), "one-sided (transience)"));
  r.statistics.push_back(make_statistic("z-trap", "Trap-dependence, N(0,1) statistic of TEST2.CT", z2.z, k_nan,
                                        z2.p_two_sided, "two-sided"));
  add_components_figure(r, count_components(t.every()));
  add_reading(r, e);
  return r;
}

// The four single-site tests of group j.
std::vector<TestResult> single_site_tests(Program& p, const std::vector<Mat>& view, int j) {
  const Vec eff = p.data.effX.col(j - 1).cast<double>();
  const Mat& m = view[static_cast<size_t>(j - 1)];
  return {gof::test3sr_result(j, gof::test3sr(p.data.X, eff)), gof::test3sm_result(j, gof::test3sm(p.data.X, eff)),
          gof::test2ct_result(j, gof::test2ct(m)), gof::test2cl_result(j, gof::test2cl(m))};
}

std::vector<int> every_group(const Program& p) {
  std::vector<int> groups(static_cast<size_t>(p.data.g()));
  std::iota(groups.begin(), groups.end(), 1);
  return groups;
}

// The block of all groups summed, after those of each group.
void add_total(Program& p, Lines& lines, TestResult total, const std::vector<int>& groups) {
  total.group = 0;
  total.groups = groups;
  total.all_groups = true;
  Lines block = render(total);
  lines.insert(lines.end(), block.begin(), block.end());
  p.add_test(std::move(total));
}

void show_chat(Program& p, Lines lines) {
  p.last_listing = std::move(lines);
  p.last_title = "c-hat";
  p.display = Display::Result;
}

void single_site(Program& p) {
  const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
  const std::vector<int> groups = every_group(p);
  Lines lines;
  std::vector<std::vector<TestResult>> tests;  // the four tests of every group
  for (int j : groups) {
    tests.push_back(single_site_tests(p, view, j));
  }
  SingleSiteTests all;
  for (size_t k = 0; k < groups.size(); ++k) {
    SingleSiteTests one;
    for (const auto& t : tests[k]) {
      one.add(t);
      all.add(t);
    }
    TestResult r = single_site_summary(one);
    r.group = groups[k];
    r.all_groups = groups.size() == 1;
    Lines block = render(r);
    lines.insert(lines.end(), block.begin(), block.end());
    lines.emplace_back(k_group_separator);
    p.add_test(std::move(r));
  }
  if (groups.size() > 1) {
    add_total(p, lines, single_site_summary(all), groups);
  }
  show_chat(p, std::move(lines));
}

// A directional component summed over the groups: its share of the global statistic and
// its signed statistics combined as each test combines them (their sum over sqrt(count)).
struct DirectionalSum {
  Sum share;
  double z_sum = 0;
  double n = 0;
  void add(const TestResult& t) {
    const Sum s = sum_of({&t});
    share.chi2 += s.chi2;
    share.df += s.df;
    for (const auto& c : t.components) {
      if (c.signed_statistic && std::isfinite(*c.signed_statistic)) {
        z_sum += *c.signed_statistic;
        n += 1;
      }
    }
  }
  gof::CombinedZ z() const { return gof::combined_z(z_sum, n); }
};

// The multisite tests of a group or of groups summed.
struct MultisiteSums {
  Sum jmv;  // Test3G + Test M
  Sum lrt;  // JMV-AS likelihood-ratio tests
  Sum wbwa;
  DirectionalSum transience;  // the transience component of Test3G
  DirectionalSum immediate;   // the immediate component of Test M
  bool lrt_computable = true;
  std::vector<const TestResult*> tests;  // Test3G and Test M, for their components
  // Adds one group's tests as multisite_tests gives them.
  void add(const std::vector<TestResult>& t) {
    const Sum j = sum_of({&t[0], &t[1]});
    const Sum w = sum_of({&t[2]});
    jmv.chi2 += j.chi2;
    jmv.df += j.df;
    wbwa.chi2 += w.chi2;
    wbwa.df += w.df;
    transience.add(t[3]);
    immediate.add(t[4]);
    tests.push_back(&t[0]);
    tests.push_back(&t[1]);
  }
};

// The evidence of the multisite global test. The AS model is the model of the multisite
// tests; its global test is JMV's (Test3G + Test M) plus the likelihood-ratio test of JMV
// against AS, read as a directional component whose effect is the JMV structure. Without
// that test, the JMV model's global test alone. The directional components: transience
// from Test3G's transience component (one-sided), trap-dependence from Test M's immediate
// component (two-sided), memory from WBWA; each accounts for its share of the global test
// (whole minus part, as the components of an unpooled table add up).
Evidence multisite_evidence(const MultisiteSums& m) {
  const Sum as{m.jmv.chi2 + m.lrt.chi2, m.jmv.df + m.lrt.df};
  const ComponentCount n = count_components(m.tests);
  Evidence e;
  e.test = m.lrt_computable ? "Test3G + Test M + LRT JMV-AS" : "Test3G + Test M";
  const Sum global = m.lrt_computable ? as : m.jmv;
  e.chi2 = global.chi2;
  e.df = global.df;
  e.p = gof::pchi2(global.chi2, global.df);
  e.components = n.total;
  e.not_computable = n.missing;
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

TestResult multisite_summary(const MultisiteSums& m) {
  TestResult r;
  r.test = "C-HAT";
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
  add_components_figure(r, count_components(m.tests));
  add_reading(r, multisite_evidence(m));
  return r;
}

// The multisite tests of group j that need no fit: Test3G, Test M, WBWA, and the
// transience component of Test3G and the immediate component of Test M.
std::vector<TestResult> multisite_tests(Program& p, int j) {
  const gofms::Console console = [&p](const std::string& line) { p.console(line); };
  const gofms::GroupView view = view_of(p.data, j);
  return {gofms::components_result("TEST3G", j, gofms::test3gbis(view, console).test3g),
          gofms::testm_result(j, gofms::testmbis(view, console)),
          gofms::components_result("WBWA", j, gofms::test3g(view, console).wbwa),
          gofms::transience_result(j, gofms::test3g_directional(view, console).transience),
          gofms::immediate_result(j, gofms::testm_directional(view, console).immediate)};
}

void multisite(Program& p) {
  const std::vector<int> groups = every_group(p);
  // Every group's tests are kept until the sum over groups is read.
  std::vector<std::vector<TestResult>> kept;
  kept.reserve(groups.size());
  MultisiteSums all;
  Lines lines;
  for (int j : groups) {
    std::vector<TestResult> tests = multisite_tests(p, j);
    // The AS model adds the likelihood-ratio test of JMV against AS: from the overall test
    // when it has been run on these data, else it is run now.
    auto it = p.overall_results.find(j);
    tests.push_back(it != p.overall_results.end() ? it->second : overall_of_group(p, j));
    kept.push_back(std::move(tests));
    const std::vector<TestResult>& t = kept.back();
    MultisiteSums one;
    one.add(t);
    all.add(t);
    const Statistic* as = results::find_statistic(t[5], "as");
    const Statistic* jmv = results::find_statistic(t[5], "jmv");
    one.lrt_computable = as != nullptr && jmv != nullptr && std::isfinite(as->value) && as->df > jmv->df;
    if (one.lrt_computable) {
      one.lrt = {as->value - jmv->value, as->df - jmv->df};
    }
    all.lrt.chi2 += one.lrt.chi2;
    all.lrt.df += one.lrt.df;
    all.lrt_computable = all.lrt_computable && one.lrt_computable;

    TestResult r = multisite_summary(one);
    r.group = j;
    r.all_groups = groups.size() == 1;
    r.fits = t[5].fits;
    Lines block = render(r);
    lines.insert(lines.end(), block.begin(), block.end());
    lines.emplace_back(k_group_separator);
    p.add_test(std::move(r));
  }
  if (groups.size() > 1) {
    add_total(p, lines, multisite_summary(all), groups);
  }
  show_chat(p, std::move(lines));
}

void summary_and_chat(Program& p) {
  if (data::max_site(p.data.X) <= 1) {
    if (p.data.K() < 3) {
      p.fail(" You can not make Summary and c-hat if number of occasion <3");
      return;
    }
    single_site(p);
  } else {
    if (p.data.K() < 4) {
      p.fail(" You can not make Summary and c-hat in multi-site format if number of occasion <4");
      return;
    }
    multisite(p);
  }
}

}  // namespace

results::Evidence global_evidence(Program& p, const std::vector<int>& groups) {
  // The sums keep pointers to the tests: they live here until the evidence is read.
  std::vector<std::vector<TestResult>> tests;
  tests.reserve(groups.size());
  if (data::max_site(p.data.X) <= 1) {
    const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
    SingleSiteTests t;
    for (int j : groups) {
      tests.push_back(single_site_tests(p, view, j));
      for (const auto& test : tests.back()) {
        t.add(test);
      }
    }
    return single_site_evidence(t);
  }
  MultisiteSums m;
  for (int j : groups) {
    tests.push_back(multisite_tests(p, j));
    m.add(tests.back());
  }
  m.lrt_computable = false;
  return multisite_evidence(m);
}

void handlers::summary_and_chat(Program& p) { app::summary_and_chat(p); }

}  // namespace tallix::app
