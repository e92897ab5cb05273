// SPDX-License-Identifier: GPL-3.0-or-later
// "Summary and c-hat", in both goodness-of-fit menus: the global test of each selected
// group and over them, its c-hat, and the directional tests, each with what it means and
// the usual next step. Single-site data read TEST3.SR, TEST3.SM, TEST2.CT and TEST2.CL;
// multisite data Test3G, Test M, WBWA and the overall multisite test.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/group_view.hpp"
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

namespace tallix::app {

namespace {

using results::k_nan;
using results::make_statistic;
using results::Method;
using results::Statistic;
using results::TestResult;

constexpr double k_level = 0.05;  // significance level of the readings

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

std::string chat_reading(double c_hat) {
  if (std::isnan(c_hat)) {
    return "c-hat cannot be computed: no component of the test has a degree of freedom.";
  }
  if (c_hat < 1) {
    return "c-hat below 1: no sign of overdispersion; it is reported as it is and used as 1.";
  }
  if (c_hat > 3) {
    return "c-hat above 3: the lack of fit is structural rather than overdispersion; look for a better "
           "model (transience, trap-dependence, memory) before inflating variances with c-hat.";
  }
  return "c-hat between 1 and 3: overdispersion; pass it on to the model-fitting program to inflate the "
         "variances and rank models by QAICc.";
}

// The global test, its c-hat and the reading; c-hat below 1 is used as 1.
void add_global(TestResult& r, const std::string& what, const Sum& s, const char* name = "c-hat") {
  const double c_hat = s.df > 0 ? s.chi2 / s.df : k_nan;
  r.statistics.push_back(
      make_statistic("chi2", "Global test (" + what + ")", s.chi2, s.df, gof::pchi2(s.chi2, s.df), "upper-tail"));
  r.statistics.push_back(
      make_statistic(name, "c-hat = chi2/df (" + what + ")", c_hat, s.df, k_nan, "", chat_reading(c_hat)));
  if (c_hat < 1) {
    r.statistics.push_back(make_statistic("c-hat-used", "c-hat used", 1.0));
  }
}

// How the components were obtained, and a warning when most could not be computed.
void add_components_reading(TestResult& r, const std::vector<const TestResult*>& tests) {
  double total = 0, exact = 0, pooled = 0, missing = 0;
  for (const TestResult* t : tests) {
    for (const auto& c : t->components) {
      total += 1;
      exact += c.method == Method::Exact || c.method == Method::PooledExact ? 1 : 0;
      pooled += c.method == Method::Pooled || c.method == Method::PooledExact ? 1 : 0;
      missing += c.method == Method::NotComputable ? 1 : 0;
    }
  }
  std::string reading = num2str(missing) + " of " + num2str(total) + " components were not computable; " +
                        num2str(exact) + " were tested exactly (too few animals for the chi-square law)";
  if (pooled > 0) {
    reading += ", " + num2str(pooled) + " on pooled tables";
  }
  reading += ".";
  if (total > 0 && missing > total / 2) {
    reading += " Most components could not be computed: the tests have little power and c-hat rests on few "
               "degrees of freedom.";
  }
  r.statistics.push_back(
      make_statistic("not-computable", "Components not computable", missing, k_nan, k_nan, "", reading));
}

// Transience from TEST3.SR and trap-dependence from TEST2.CT, with their one-sided tests.
void add_directional(TestResult& r, double z_transience, double z_trap, const Sum& without_sr,
                     const Sum& without_ct) {
  const double q3 = gof::combined_z(z_transience, 1).p_two_sided;
  const double p_transience = gof::one_sided(z_transience, q3);
  std::string reading;
  if (std::isnan(p_transience)) {
    reading = "Transience cannot be tested: no TEST3.SR component was computable.";
  } else if (p_transience < k_level) {
    reading = "Transience detected: fit a model with two age classes of survival (the interval after "
              "marking apart); its c-hat is then taken from the global test without TEST3.SR: " +
              num2str(without_sr.df > 0 ? without_sr.chi2 / without_sr.df : k_nan) + ".";
  } else {
    reading = "No transience detected.";
  }
  r.statistics.push_back(make_statistic("z-transience", "Transience, N(0,1) statistic of TEST3.SR", z_transience, k_nan,
                                        p_transience, "one-sided (transience)", reading));

  const double q2 = gof::combined_z(z_trap, 1).p_two_sided;
  const double p_happy = z_trap < 0 ? q2 / 2 : 1 - q2 / 2;
  const double p_shy = z_trap > 0 ? q2 / 2 : 1 - q2 / 2;
  if (std::isnan(q2)) {
    reading = "Trap-dependence cannot be tested: no TEST2.CT component was computable.";
  } else if (p_happy < k_level || p_shy < k_level) {
    reading = std::string("Trap-dependence detected (") + (p_happy < k_level ? "trap-happiness" : "trap-shyness") +
              "): fit a model with trap-dependent capture; its c-hat is then taken from the global test "
              "without TEST2.CT: " +
              num2str(without_ct.df > 0 ? without_ct.chi2 / without_ct.df : k_nan) + ".";
  } else {
    reading = "No trap-dependence detected.";
  }
  r.statistics.push_back(make_statistic("z-trap-happiness", "Trap-dependence, N(0,1) statistic of TEST2.CT", z_trap,
                                        k_nan, p_happy, "one-sided (happiness)", reading));
  r.statistics.push_back(make_statistic("z-trap-shyness", "Trap-dependence, N(0,1) statistic of TEST2.CT", z_trap,
                                        k_nan, p_shy, "one-sided (shyness)", reading));
}

// The listing of a c-hat result: its figures, then their readings.
Lines render(const TestResult& r) {
  Lines lines;
  lines.push_back(r.group > 0 ? gof::labelled("SUMMARY AND C-HAT, group =", r.group)
                              : std::string("SUMMARY AND C-HAT, selected groups summed"));
  for (const auto& s : r.statistics) {
    std::string line = s.label + " =" + num2str(s.value);
    if (!std::isnan(s.df)) {
      line += ", df =" + num2str(s.df);
    }
    if (!std::isnan(s.p)) {
      line += ", P-level" + (s.p_kind.empty() || s.p_kind == "upper-tail" ? std::string() : " " + s.p_kind) +
              " =" + num2str(s.p);
    }
    lines.push_back(line);
    if (!s.reading.empty() && (lines.size() < 2 || lines[lines.size() - 2] != "  " + s.reading)) {
      lines.push_back("  " + s.reading);
    }
  }
  return lines;
}

// The directional readings of multisite data, each made of: the effect, the test that
// names it, its p-value and its share (chi2, df) of the JMV global test:
//   transience: TEST3G-TRANSIENCE, one-sided P of z > 0, the sum of its components;
//   trap-dependence: TESTM-IMMEDIATE, one-sided P of z < 0 (happiness) or z > 0
//   (shyness), the sum of its components;
// and the c-hat of the JMV model once the model accounts for what was detected: the share
// of a component is taken out of the global test as the components of an unpooled table
// add up (whole minus part); see gofms/directional.hpp for where that is exact.
void add_multisite_directional(TestResult& r, const Sum& jmv, const TestResult& transience,
                               const TestResult& immediate) {
  const Statistic* zt = results::find_statistic(transience, "z-transience");
  const Statistic* st = results::find_statistic(transience, "chi2");
  const Statistic* happy = results::find_statistic(immediate, "z-trap-happiness");
  const Statistic* shy = results::find_statistic(immediate, "z-trap-shyness");
  const Statistic* si = results::find_statistic(immediate, "chi2");
  auto c_hat_without = [&](std::initializer_list<const Statistic*> parts) {
    double chi2 = jmv.chi2, df = jmv.df;
    for (const Statistic* s : parts) {
      chi2 -= s->value;
      df -= s->df;
    }
    return df > 0 ? std::max(chi2, 0.0) / df : k_nan;
  };

  std::string reading;
  if (std::isnan(zt->p)) {
    reading = "Transience cannot be tested: no transience component of Test3G was computable.";
  } else if (zt->p < k_level) {
    reading =
        "Transience detected (newly marked animals are seen again less often than those marked before): "
        "fit a multistate model with an age effect on survival over the first interval after marking; "
        "its c-hat is then taken from Test3G + Test M without the transience component: " +
        num2str(c_hat_without({st})) + ".";
  } else {
    reading = "No transience detected.";
  }
  r.statistics.push_back(make_statistic("z-transience",
                                        "Transience, N(0,1) statistic of the Test3G transience component", zt->value,
                                        k_nan, zt->p, "one-sided (transience)", reading));

  if (std::isnan(happy->p)) {
    reading = "Trap-dependence cannot be tested: no immediate component of Test M was computable.";
  } else if (happy->p < k_level || shy->p < k_level) {
    reading = std::string("Trap-dependence detected (") + (happy->p < k_level ? "trap-happiness" : "trap-shyness") +
              "): fit a multistate model with trap-dependent capture (capture probability depending on capture "
              "at the occasion before); its c-hat is then taken from Test3G + Test M without the immediate "
              "component: " +
              num2str(c_hat_without({si})) + ".";
  } else {
    reading = "No trap-dependence detected.";
  }
  const std::string label = "Trap-dependence, N(0,1) statistic of the Test M immediate component";
  r.statistics.push_back(
      make_statistic("z-trap-happiness", label, happy->value, k_nan, happy->p, "one-sided (happiness)", reading));
  r.statistics.push_back(
      make_statistic("z-trap-shyness", label, shy->value, k_nan, shy->p, "one-sided (shyness)", reading));

  const double without = c_hat_without({st, si});
  r.statistics.push_back(make_statistic(
      "c-hat-jmv-without-structural",
      "c-hat = chi2/df (Test3G + Test M without the transience and immediate components, JMV model)", without,
      jmv.df - st->df - si->df, k_nan, "",
      "The c-hat to use with a model that has both the age effect after marking and trap-dependent capture."));
}

const TestResult* stat_source(const std::vector<TestResult>& tests, const char* name) {
  for (const auto& t : tests) {
    if (t.test == name) return &t;
  }
  return nullptr;
}

TestResult single_site_group(int j, const std::vector<TestResult>& tests) {
  const TestResult* sr = stat_source(tests, "TEST3.SR");
  const TestResult* sm = stat_source(tests, "TEST3.SM");
  const TestResult* ct = stat_source(tests, "TEST2.CT");
  const TestResult* cl = stat_source(tests, "TEST2.CL");
  TestResult r;
  r.test = "C-HAT";
  r.group = j;
  add_global(r, "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL", sum_of({sr, sm, ct, cl}));
  const Statistic* z3 = results::find_statistic(*sr, "z");
  const Statistic* z2 = results::find_statistic(*ct, "z");
  add_directional(r, z3 ? z3->value : k_nan, z2 ? z2->value : k_nan, sum_of({sm, ct, cl}), sum_of({sr, sm, cl}));
  add_components_reading(r, {sr, sm, ct, cl});
  return r;
}

void single_site(Program& p) {
  const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
  Lines lines;
  std::vector<TestResult> all;  // the four tests of every selected group
  double z3 = 0, df3 = 0, z2 = 0, df2 = 0;
  for (int j : p.selected_groups) {
    const Vec eff = p.data.effX.col(j - 1);
    const Mat& m = view[static_cast<size_t>(j - 1)];
    // The 2 x K tests' tables say which components were pooled, for the reading below.
    gof::TestedTables sm, cl;
    const Mat sm_result = gof::test3sm(p.data.X, eff, &sm);
    const Mat cl_result = gof::test2cl(m, &cl);
    std::vector<TestResult> tests{gof::test3sr_result(j, gof::test3sr(p.data.X, eff)),
                                  gof::test3sm_result(j, sm_result, sm), gof::test2ct_result(j, gof::test2ct(m)),
                                  gof::test2cl_result(j, cl_result, cl)};
    for (const auto& c : tests[0].components) {
      if (c.method != Method::NotComputable) {
        z3 += *c.signed_statistic;
        df3 += c.df;
      }
    }
    for (const auto& c : tests[2].components) {
      if (c.method != Method::NotComputable) {
        z2 += *c.signed_statistic;
        df2 += c.df;
      }
    }
    TestResult r = single_site_group(j, tests);
    Lines block = render(r);
    lines.insert(lines.end(), block.begin(), block.end());
    lines.emplace_back(k_group_separator);
    p.add_test(std::move(r));
    all.insert(all.end(), tests.begin(), tests.end());
  }
  // Over the groups: the sums, and the signed statistics combined as the global tests combine them.
  std::vector<const TestResult*> sr, sm, ct, cl, every;
  for (const auto& t : all) {
    every.push_back(&t);
    (t.test == "TEST3.SR" ? sr : t.test == "TEST3.SM" ? sm : t.test == "TEST2.CT" ? ct : cl).push_back(&t);
  }
  TestResult total;
  total.test = "C-HAT";
  total.group = 0;
  add_global(total, "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL", sum_of(every));
  std::vector<const TestResult*> no_sr = sm, no_ct = sr;
  no_sr.insert(no_sr.end(), ct.begin(), ct.end());
  no_sr.insert(no_sr.end(), cl.begin(), cl.end());
  no_ct.insert(no_ct.end(), sm.begin(), sm.end());
  no_ct.insert(no_ct.end(), cl.begin(), cl.end());
  add_directional(total, gof::combined_z(z3, df3).z, gof::combined_z(z2, df2).z, sum_of(no_sr), sum_of(no_ct));
  add_components_reading(total, every);
  Lines block = render(total);
  lines.insert(lines.end(), block.begin(), block.end());
  p.add_test(std::move(total));
  p.last_listing = std::move(lines);
  p.last_title = "c-hat";
  p.display = Display::Result;
}

void multisite(Program& p) {
  const gofms::Console console = [&p](const std::string& line) { p.console(line); };
  p.run_per_group("c-hat", [&](int j) {
    const gofms::GroupView view = view_of(p.data, j);
    const TestResult g3 = gofms::components_result("TEST3G", j, gofms::test3gbis(view, console).test3g);
    const TestResult tm = gofms::testm_result(j, gofms::testmbis(view, console));
    const TestResult wbwa = gofms::components_result("WBWA", j, gofms::test3g(view, console).wbwa);
    TestResult r;
    r.test = "C-HAT";
    r.group = j;
    // Test3G + Test M is the goodness-of-fit test of the JMV model.
    const Sum jmv = sum_of({&g3, &tm});
    add_global(r, "Test3G + Test M, JMV model", jmv, "c-hat-jmv");
    // The AS model adds the likelihood-ratio test of JMV against AS: from the overall test
    // when it has been run on these data, else it is run now.
    auto it = p.overall_results.find(j);
    const TestResult overall = it != p.overall_results.end() ? it->second : overall_of_group(p, j);
    const Statistic* as = results::find_statistic(overall, "as");
    const double c_as = as->df > 0 ? as->value / as->df : k_nan;
    r.statistics.push_back(make_statistic("c-hat-as", "c-hat = chi2/df (Test3G + Test M + LRT JMV-AS, AS model)", c_as,
                                          as->df, k_nan, "", chat_reading(c_as)));
    r.fits = overall.fits;
    const Statistic* w = results::find_statistic(wbwa, "chi2");
    std::string reading;
    if (!(w->df > 0)) {
      reading = "WBWA cannot be tested: no component was computable.";
    } else if (w->p < k_level) {
      reading = "WBWA significant: animals tend to go back to the site where they were last seen (memory); "
                "consider a model with memory of the previous site.";
    } else {
      reading = "WBWA not significant: no sign of memory of the previous site.";
    }
    r.statistics.push_back(make_statistic("wbwa", "Test WBWA (memory of the previous site)", w->value, w->df, w->p,
                                          "upper-tail", reading));
    const TestResult transience = gofms::transience_result(j, gofms::test3g_directional(view, console).transience);
    const TestResult immediate = gofms::immediate_result(j, gofms::testm_directional(view, console).immediate);
    add_multisite_directional(r, jmv, transience, immediate);
    add_components_reading(r, {&g3, &tm});
    Lines lines = render(r);
    p.add_test(std::move(r));
    return lines;
  });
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

void register_chat_commands(HandlerMap& handlers) {
  handlers[37] = summary_and_chat;
  handlers[48] = summary_and_chat;
}

}  // namespace tallix::app
