// SPDX-License-Identifier: GPL-3.0-or-later
// "Summary and c-hat" from the tests of each group: which test each figure comes from, the
// sums over groups, the JMV-AS likelihood-ratio test taken from the overall test.
#include "chat/chat.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "common/text.hpp"
#include "gof/contingency.hpp"
#include "gof/listing.hpp"

namespace tallix::chat {
namespace {

using results::Component;
using results::k_nan;
using results::make_statistic;
using results::Method;
using results::TestResult;

// A test with its sum "chi2" and components of the given signed statistics (NaN: not
// computable), each on 1 df.
TestResult test(const char* name, double chi2, double df, std::vector<double> signed_statistics = {}) {
  TestResult t;
  t.test = name;
  t.group = 1;
  for (double z : signed_statistics) {
    Component c;
    if (!std::isnan(z)) {
      c.method = Method::Asymptotic;
      c.df = 1;
      c.statistic = z * z;
      c.signed_statistic = z;
    }
    t.components.push_back(c);
  }
  t.statistics.push_back(make_statistic("chi2", "sum", chi2, df, gof::pchi2(chi2, df), "upper-tail"));
  return t;
}

const results::Statistic& figure(const TestResult& r, const char* name) {
  const results::Statistic* s = results::find_statistic(r, name);
  EXPECT_NE(s, nullptr) << name;
  static const results::Statistic none;
  return s != nullptr ? *s : none;
}

SingleSiteTests single_site(double shift) {
  // TEST3.SR and TEST2.CT differ in every figure, so that a test read in the place of the
  // other shows.
  return {test("TEST3.SR", 5 + shift, 2, {2.0, 1.0, k_nan}), test("TEST3.SM", 3, 3, {k_nan}),
          test("TEST2.CT", 4, 1, {-2.0}), test("TEST2.CL", 1, 2)};
}

TEST(SingleSiteSummary, EachFigureComesFromItsTest) {
  const SingleSiteTests g = single_site(1);
  const TestResult r = summary({&g});
  EXPECT_EQ(figure(r, "chi2").value, 14);
  EXPECT_EQ(figure(r, "chi2").df, 8);
  EXPECT_EQ(figure(r, "c-hat").value, 14.0 / 8);
  // Transience: TEST3.SR's tested components, (2 + 1) / sqrt 2; trap-dependence: TEST2.CT's.
  EXPECT_DOUBLE_EQ(figure(r, "z-transience").value, 3 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(figure(r, "z-trap").value, -2);
  EXPECT_EQ(figure(r, "not-computable").value, 2);
  ASSERT_TRUE(r.reading.has_value());

  const results::Evidence e = evidence({&g});
  ASSERT_EQ(e.directional.size(), 2u);
  EXPECT_EQ(e.directional[0].effect, results::Effect::Transience);
  EXPECT_EQ(e.directional[0].chi2, 6);
  EXPECT_EQ(e.directional[0].df, 2);
  EXPECT_EQ(e.directional[1].effect, results::Effect::TrapDependence);
  EXPECT_EQ(e.directional[1].chi2, 4);
  EXPECT_EQ(e.directional[1].detail, "trap-happiness");
  EXPECT_EQ(e.components, 5);
  EXPECT_EQ(e.not_computable, 2);
}

TEST(SingleSiteSummary, GroupsAreSummed) {
  const SingleSiteTests a = single_site(1);
  const SingleSiteTests b = single_site(3);
  const TestResult r = summary(std::vector<const SingleSiteTests*>{&a, &b});
  EXPECT_EQ(figure(r, "chi2").value, 30);
  EXPECT_EQ(figure(r, "chi2").df, 16);
  EXPECT_DOUBLE_EQ(figure(r, "z-transience").value, 6 / std::sqrt(4.0));
  EXPECT_DOUBLE_EQ(figure(r, "z-trap").value, -4 / std::sqrt(2.0));
  EXPECT_EQ(figure(r, "not-computable").value, 4);
}

// The multisite tests of a group; with `lrt`, an overall test whose AS line is that much
// above its JMV line on 2 more df.
MultisiteTests multisite(std::optional<double> lrt) {
  MultisiteTests t{test("TEST3G", 10, 5, {1.0, k_nan}),       test("TESTM", 4, 2, {k_nan}),          test("WBWA", 3, 2),
                   test("TEST3G-TRANSIENCE", 2.25, 1, {1.5}), test("TESTM-IMMEDIATE", 1, 1, {-1.0}), std::nullopt};
  if (lrt) {
    TestResult overall;
    overall.test = "OVERALL";
    overall.statistics = {make_statistic("jmv", "JMV", 14, 7), make_statistic("as", "AS", 14 + *lrt, 9)};
    results::Fit fit;
    fit.model = "AS";
    overall.fits = {fit};
    t.overall = overall;
  }
  return t;
}

TEST(MultisiteSummary, TheLikelihoodRatioTestComesFromTheOverallTestOfEveryGroup) {
  const MultisiteTests g = multisite(6);
  const TestResult r = summary({&g});
  EXPECT_EQ(figure(r, "c-hat-jmv").value, 2);
  EXPECT_EQ(figure(r, "c-hat-as").value, 20.0 / 9);
  EXPECT_EQ(figure(r, "c-hat-as").df, 9);
  EXPECT_EQ(figure(r, "wbwa").value, 3);
  EXPECT_EQ(figure(r, "z-transience").value, 1.5);
  EXPECT_EQ(figure(r, "z-trap-happiness").value, -1);
  // Test3G and Test M without their transience and immediate shares: 10.75 on 5 df.
  EXPECT_EQ(figure(r, "c-hat-jmv-without-structural").value, 10.75 / 5);
  EXPECT_EQ(figure(r, "not-computable").value, 2);
  EXPECT_EQ(r.fits.size(), 1u);
  const results::Evidence e = evidence({&g});
  EXPECT_EQ(e.test, "Test3G + Test M + LRT JMV-AS");
  EXPECT_EQ(e.chi2, 20);
  ASSERT_EQ(e.directional.size(), 4u);
  EXPECT_EQ(e.directional[3].effect, results::Effect::SiteDependence);
  EXPECT_EQ(e.directional[3].chi2, 6);

  // One group without its overall test: the AS model cannot be read for the sum.
  const MultisiteTests without = multisite(std::nullopt);
  const std::vector<const MultisiteTests*> both{&g, &without};
  const TestResult sum = summary(both);
  EXPECT_TRUE(std::isnan(figure(sum, "c-hat-as").value));
  EXPECT_EQ(figure(sum, "c-hat-as").reading, "Not computable: the JMV-AS likelihood-ratio test could not be computed.");
  EXPECT_EQ(figure(sum, "chi2").value, 28);
  EXPECT_TRUE(sum.fits.empty());
  const results::Evidence jmv = evidence(both);
  EXPECT_EQ(jmv.test, "Test3G + Test M");
  EXPECT_EQ(jmv.directional.size(), 3u);
  // An AS fit that failed (NaN) leaves the likelihood-ratio test out too.
  const MultisiteTests failed = multisite(k_nan);
  EXPECT_EQ(evidence({&failed}).test, "Test3G + Test M");
}

TEST(Render, FiguresThenTheReading) {
  const SingleSiteTests g = single_site(1);
  TestResult r = summary({&g});
  r.group = 1;
  const Lines lines = render(r);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SUMMARY AND C-HAT, group 1");
  EXPECT_EQ(lines[1], "Global test (TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL) =14, df =8, P-level =" +
                          num2str(gof::pchi2(14, 8)));
  EXPECT_EQ(lines[3], "Transience, N(0,1) statistic of TEST3.SR =" + num2str(3 / std::sqrt(2.0)) +
                          ", P-level one-sided (transience) =" + num2str(figure(r, "z-transience").p));
  EXPECT_EQ(lines[lines.size() - 2], std::string("Reading: ") + results::code_name(r.reading->code));
  EXPECT_EQ(lines.back(), "  " + r.reading->text);
}

}  // namespace
}  // namespace tallix::chat
