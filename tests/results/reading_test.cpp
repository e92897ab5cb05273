// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of goodness-of-fit evidence: which code, which c-hat to use, which model next.
#include "results/reading.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tallix::results {
namespace {

// Every sentence of a reading starts with a capital: no ". " before a lower-case letter.
void expect_sentences_capitalised(const std::string& text) {
  for (size_t at = text.find(". "); at != std::string::npos; at = text.find(". ", at + 1)) {
    const char next = at + 2 < text.size() ? text[at + 2] : 'A';
    EXPECT_FALSE(next >= 'a' && next <= 'z') << text.substr(at);
  }
}

// A single-site global test with transience and trap-dependence, each with its share.
Evidence single_site(double chi2, double df, double p, double p_sr = 0.5, double sr_chi2 = 0, double sr_df = 0,
                     double p_ct = 0.5, double ct_chi2 = 0, double ct_df = 0) {
  Evidence e;
  e.test = "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL";
  e.chi2 = chi2;
  e.df = df;
  e.p = p;
  e.components = 20;
  e.directional = {{Effect::Transience, "TEST3.SR", p_sr, sr_chi2, sr_df, "", Tail::OneSidedZ},
                   {Effect::TrapDependence, "TEST2.CT", p_ct, ct_chi2, ct_df, "trap-happiness", Tail::TwoSidedZ}};
  return e;
}

TEST(Reading, DecidesFromTheGlobalTestTheDirectionalTestsAndCHatTogether) {
  struct Case {
    const char* what;
    Evidence evidence;
    Code code;
    double c_hat_used;
    double c_hat_model;  // NaN: none
  };
  const double nan = k_nan;
  const Case cases[] = {
      // Dipper, all groups: P = 0.44 on 21 df: no evidence, c-hat 1.016 an optional inflation.
      {"fits", single_site(21.3376, 21, 0.44), Code::NoLackOfFit, 21.3376 / 21, nan},
      {"fits, c-hat below 1 used as 1", single_site(15, 21, 0.83), Code::NoLackOfFit, 1, nan},
      // 60 on 20 df, TEST3.SR 30 on 5 of them: transience; the rest 30 on 15 df.
      {"transience", single_site(60, 20, 1e-5, 1e-4, 30, 5), Code::Transience, 2, 2},
      {"transience, rest below 1", single_site(40, 20, 0.005, 1e-4, 30, 5), Code::Transience, 1, 10.0 / 15},
      {"trap-dependence", single_site(50, 20, 0.001, 0.4, 5, 5, 1e-5, 20, 5), Code::TrapDependence, 2, 2},
      // Both found: the more significant names the code, both are set aside.
      {"both", single_site(70, 20, 1e-6, 1e-4, 20, 5, 1e-6, 30, 5), Code::TrapDependence, 2, 2},
      // TEST3.SR set aside, the rest still 50 on 15 df: structural beyond transience.
      {"structural beyond transience", single_site(60, 20, 1e-6, 1e-4, 10, 5), Code::Structural, 50.0 / 15, 50.0 / 15},
      {"overdispersion", single_site(38, 21, 0.012), Code::Overdispersion, 38.0 / 21, nan},
      // Geese-like: c-hat 5.6 without a directional effect.
      {"structural", single_site(5.6 * 40, 40, 1e-20), Code::Structural, 5.6, nan},
      {"few df", single_site(5, 3, 0.17), Code::LowPower, 5.0 / 3, nan},
  };
  for (const Case& c : cases) {
    const Reading r = read(c.evidence);
    EXPECT_EQ(code_name(r.code), std::string(code_name(c.code))) << c.what;
    EXPECT_NEAR(r.c_hat_used, c.c_hat_used, 1e-12) << c.what;
    if (std::isnan(c.c_hat_model)) {
      EXPECT_TRUE(std::isnan(r.c_hat_model)) << c.what;
    } else {
      EXPECT_NEAR(r.c_hat_model, c.c_hat_model, 1e-12) << c.what;
    }
    EXPECT_NEAR(r.c_hat, c.evidence.chi2 / c.evidence.df, 1e-12) << c.what;
    EXPECT_FALSE(r.text.empty()) << c.what;
    expect_sentences_capitalised(r.text);
  }
}

TEST(Reading, NamesTheModelToFitNext) {
  const Reading transience = read(single_site(60, 20, 1e-5, 1e-4, 30, 5));
  EXPECT_NE(transience.model.find("two age classes on survival"), std::string::npos) << transience.model;
  const Reading trap = read(single_site(50, 20, 0.001, 0.4, 5, 5, 1e-5, 20, 5));
  EXPECT_NE(trap.model.find("trap-dependent capture"), std::string::npos) << trap.model;
  EXPECT_NE(trap.text.find("trap-happiness"), std::string::npos) << trap.text;
  Evidence memory;
  memory.test = "Test3G + Test M";
  memory.chi2 = 80;
  memory.df = 40;
  memory.p = 1e-5;
  memory.directional = {{Effect::Memory, "WBWA", 1e-6, 35, 8, ""}};
  const Reading m = read(memory);
  EXPECT_EQ(m.code, Code::Memory);
  EXPECT_NE(m.model.find("memory"), std::string::npos) << m.model;
  EXPECT_NEAR(m.c_hat_model, 45.0 / 32, 1e-12);
  // No directional effect: the model tested stands.
  EXPECT_TRUE(read(single_site(21, 21, 0.46)).model.empty());
}

TEST(Reading, JudgesTheDirectionalTestsAgainstTheOverdispersionOfTheOtherComponents) {
  // TEST2.CT 12 on 5 df (two-sided P = 0.02) beside components at c-hat 2.5: an effect no
  // larger than the other components' overdispersion is not named.
  const Reading r = read(single_site(52, 20, 0.001, 0.5, 5, 5, 0.02, 12, 5));
  EXPECT_EQ(r.code, Code::Overdispersion) << r.text;
  // The same test beside components that fit names it.
  EXPECT_EQ(read(single_site(26, 20, 0.17, 0.5, 2, 5, 0.02, 12, 5)).code, Code::TrapDependence);
}

TEST(Reading, SaysPlainlyWhenTheTestsHaveLittlePower) {
  // Nothing tested: fit unassessed, 1 used.
  const Reading none = read(single_site(0, 0, k_nan));
  EXPECT_EQ(none.code, Code::LowPower);
  EXPECT_TRUE(std::isnan(none.c_hat));
  EXPECT_EQ(none.c_hat_used, 1);
  // Most components not computable and nothing significant.
  Evidence sparse = single_site(12, 10, 0.28);
  sparse.not_computable = 15;
  const Reading r = read(sparse);
  EXPECT_EQ(r.code, Code::LowPower);
  EXPECT_NE(r.text.find("15 of 20 components"), std::string::npos) << r.text;
  // A directional test that could not be computed is said to be untested.
  const Reading untested = read(single_site(21, 21, 0.46, k_nan));
  EXPECT_NE(untested.text.find("Transience could not be tested"), std::string::npos) << untested.text;
}

TEST(Reading, BootstrapPAndCHatReplaceTheAsymptoticOnes) {
  // 11.06 on 9 df (P = 0.27 asymptotically), but the replicates' mean is 5.84: bootstrap
  // c-hat 1.89 and P = 8/1001.
  Evidence e = single_site(11.0621, 9, 0.27);
  e.bootstrap = BootstrapEvidence{8.0 / 1001, 1.8935, 7.66, 1000, 1000, 1000, false};
  const Reading r = read(e);
  EXPECT_EQ(r.code, Code::Overdispersion);
  EXPECT_EQ(r.c_hat, 1.8935);
  EXPECT_EQ(r.c_hat_used, 1.8935);
  EXPECT_NE(r.text.find("bootstrap"), std::string::npos) << r.text;
  // Without a significant lack of fit the bootstrap c-hat opens a sentence of its own.
  for (const double c_hat : {0.85, 1.2}) {
    e.bootstrap = BootstrapEvidence{0.4, c_hat, 7.66, 1000, 1000, 1000, false};
    const Reading fits = read(e);
    EXPECT_NE(fits.text.find(" Bootstrap c-hat = "), std::string::npos) << fits.text;
    expect_sentences_capitalised(fits.text);
  }
  // Too few replicates for the bootstrap c-hat, and a stopped run said so.
  e.bootstrap = BootstrapEvidence{0.5, 1.8935, 7.66, 40, 40, 1000, true};
  const Reading stopped = read(e);
  EXPECT_NEAR(stopped.c_hat, 11.0621 / 9, 1e-12);
  EXPECT_NE(stopped.text.find("stopped after 40 of 1000"), std::string::npos) << stopped.text;
}

TEST(Reading, OneTestAloneGivesNoCHatToUse) {
  TestResult sr = make_test_result(TestKind::Test3Sr, 1);
  sr.statistics = {make_statistic("z-one-sided", "z", 3.2, k_nan, 0.0007, "one-sided (transience)"),
                   make_statistic("chi2", "Quadratic Chi2", 14, 4, 0.007, "upper-tail")};
  const std::optional<Evidence> e = evidence_of(sr);
  ASSERT_TRUE(e);
  const Reading r = read(*e);
  EXPECT_EQ(r.code, Code::Transience);
  EXPECT_TRUE(std::isnan(r.c_hat_used));

  TestResult sm = make_test_result(TestKind::Test3Sm, 1);
  sm.statistics = {make_statistic("chi2", "Quadratic Chi2", 3, 6, 0.81, "upper-tail")};
  EXPECT_EQ(read(*evidence_of(sm)).code, Code::NoLackOfFit);

  // The JMV-AS test: AS rejected against JMV is a structure to model.
  TestResult lrt = make_test_result(TestKind::LrtJmvAs, 1);
  lrt.statistics = {make_statistic("lrt", "LRT", 40, 10, 1.6e-5, "upper-tail")};
  const Reading l = read(*evidence_of(lrt));
  EXPECT_EQ(l.code, Code::Structural);
  EXPECT_NE(l.model.find("JMV"), std::string::npos);

  TestResult marray = make_test_result(TestKind::MArray, 1);
  EXPECT_FALSE(evidence_of(marray));
  // A result goes by its kind, not by the name it is listed under.
  TestResult renamed = make_test_result(TestKind::Test3Sm, 1);
  renamed.test = "TEST3.SR";
  renamed.statistics = sr.statistics;
  ASSERT_TRUE(evidence_of(renamed));
  EXPECT_TRUE(evidence_of(renamed)->directional.empty());
}

TEST(GroupLabel, SaysWhichGroupsAFigureSums) {
  TestResult t;
  t.group = 2;
  EXPECT_EQ(group_label(t), "group 2");
  t.group = 0;
  t.groups = {1, 3};
  EXPECT_EQ(group_label(t), "groups 1, 3");
  t.groups = {1, 2, 3};
  t.all_groups = true;
  EXPECT_EQ(group_label(t), "all groups");
  // One group of a one-group data set is that group.
  t.group = 1;
  t.groups = {};
  EXPECT_EQ(group_label(t), "group 1");
}

}  // namespace
}  // namespace tallix::results
