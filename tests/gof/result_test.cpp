// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/result.hpp"

#include <gtest/gtest.h>

namespace tallix::gof {
namespace {

using results::Component;
using results::Method;

// A tested 2 x 2 component with the figures its listing lines show.
Component tested_2x2(int occasion, double z, double lor, double se, double chi2, double g2, double low, double p,
                     double p_cochran, double p_g2) {
  Component c;
  c.occasion = occasion;
  c.df = 1;
  // A positive low count marks the component Exact and zero marks it Asymptotic, so every
  // tested_2x2 call below with low 0 is Asymptotic.
  c.method = low > 0 ? Method::Exact : Method::Asymptotic;
  c.statistic = chi2;
  c.p = p;
  // z and lor/se feed the summary's two N(0,1) lines; with lor 0.45 and se 0.612 the LOR statistic
  // is 0.45 / 0.612 = 0.73529, and a zero se gives the "cannot be calculated" line instead.
  c.signed_statistic = z;
  c.lor = lor;
  c.se_lor = se;
  c.g2 = g2;
  c.p_g2 = p_g2;
  c.low = low;
  c.p_cochran = p_cochran;
  return c;
}

// A tested 2 x K component.
Component tested_2xk(int occasion, double df, double chi2, double g2, double p, double p_g2) {
  Component c;
  c.occasion = occasion;
  c.df = df;
  // No low count is possible here, so the method is fixed as Asymptotic and low is set to 0,
  // leaving signed_statistic, lor, se_lor and p_cochran unset.
  c.method = Method::Asymptotic;
  c.statistic = chi2;
  c.p = p;
  c.g2 = g2;
  c.p_g2 = p_g2;
  c.low = 0;
  return c;
}

Component untested(int occasion) {
  // Only occasion and low are set, so df and the figures keep their defaults; the listings print
  // df 0 and 0.00 in every field for such a component.
  Component c;
  c.occasion = occasion;
  c.low = 0;
  return c;
}

TEST(Test3srListing, ComponentLinesAndSummary) {
  // The component rows print p, p_cochran and p_g2 as given (0.20, 0.30, 0.25), while the summary
  // P-levels are computed from chi2, G2 and z: 1.524 with 1 df gives 0.21702, not 0.2.
  const Components components = {tested_2x2(2, 1.2345, 0.45, 0.612, 1.524, 1.55, 0, 0.2, 0.3, 0.25)};
  // Expected values by hand: Q = erfc(z / sqrt 2) with z = 1.2345, P = Q / 2;
  // zlor = 0.45 / 0.612; p-levels of 1.524 and 1.55 with 1 df = erfc(sqrt(x / 2)).
  const Lines expected = {
      "TEST3.SR, group =1",
      "component   df     z       LOR   S.E.LOR  chi2     G2",
      "__   2____   1____1.23____0.45____0.61____1.52____1.55__",
      "component   df   low nrs P(chi2) P(Cochran) P(G2)",
      "__   2____   1____0.00____0.20____0.30____0.25__",
      "N(0,1) statistic for transient(>0) =1.2345",
      "P-level, two-sided test =0.21702",
      "P-level, one-sided test for transience =0.10851",
      "Log-Odds-Ratio (LOR) =0.45",
      "N(0,1) LOR statistic for transience (>0) =0.73529",
      "P-level, two-sided test =0.46216",
      "P-level, one-sided test for transience =0.23108",
      "df =1",
      "Quadratic Chi2 =1.524",
      "P-level =0.21702",
      "G2 =1.55",
      "P-level =0.21314",
  };
  const Lines lines = render_test3sr(test3sr_result(1, components));
  EXPECT_EQ(lines, expected);
  // The row content alone would not catch a change in the underscore padding, so the width of the
  // first data row is pinned at 56 characters.
  EXPECT_EQ(lines[2].size(), 56u);
}

TEST(Test3srListing, NegativeValuesZeroStatisticAndNothingTested) {
  // z = 0 gives the one-sided level 1 - 1/2; no positive S.E.: no LOR statistic;
  // a negative value takes five characters; the untested component prints zeros and is
  // left out of the sums.
  const Lines lines = render_test3sr(test3sr_result(2, {tested_2x2(2, 0, -0.5, 0, 0, 0, 0, 1, 1, 1), untested(3)}));
  EXPECT_EQ(lines[0], "TEST3.SR, group =2");
  EXPECT_EQ(lines[2], "__   2____   1____0.00____-0.50____0.00____0.00____0.00__");
  EXPECT_EQ(lines[3], "__   3____   0____0.00____0.00____0.00____0.00____0.00__");
  EXPECT_EQ(lines[7], "N(0,1) statistic for transient(>0) =0");
  EXPECT_EQ(lines[9], "P-level, one-sided test for transience =0.5");
  EXPECT_EQ(lines[10], "The Log-Odds-Ratio Statistic cannot be calculated");
  EXPECT_EQ(lines[11], "df =1");
  // One component row gives 17 lines; a second adds a row to each block (+2), and the four LOR
  // lines collapse into one message (-3): 17 + 2 - 3 = 16.
  EXPECT_EQ(lines.size(), 16u);

  // With no component tested, no summary is printed: the group line plus two headings with one row
  // each give 5 lines.
  const Lines nothing = render_test3sr(test3sr_result(1, {untested(2)}));
  EXPECT_EQ(nothing.size(), 5u);  // the two component blocks only
  // The untested row has four value fields after df: low nrs, P(chi2), P(Cochran), P(G2).
  EXPECT_EQ(nothing[4], "__   2____   0____0.00____0.00____0.00____0.00__");
}

TEST(Test3smListing, ComponentsAndSums) {
  // p-levels by hand: erfc(sqrt(3.5 / 2)), erfc(sqrt(3.7 / 2)).
  const Lines expected = {
      "TEST3.SM, group =1",
      "component   df    chi2    G2",
      "__   2____   1____3.50____3.70__",
      "component   df   low nrs P(chi2)  P(G2)",
      "__   2____   1____0.00____0.06____0.05__",
      "df =1",
      "Quadratic Chi2 =3.5",
      "P-level =0.061369",
      "G2 =3.7",
      "P-level =0.054412",
  };
  // A 2 x K row has no z, LOR or P(Cochran) field, and p_g2 0.054 prints rounded to 0.05, while
  // the summary recomputes 0.054412 from G2 3.7.
  EXPECT_EQ(render_test3sm(test3sm_result(1, {tested_2xk(2, 1, 3.5, 3.7, 0.06, 0.054)})), expected);
  // K = 3: no component at all.
  EXPECT_EQ(render_test3sm(test3sm_result(1, {})),
            (Lines{"TEST3.SM, group =1", "component   df    chi2    G2", "component   df   low nrs P(chi2)  P(G2)"}));
}

TEST(Test2ctListing, TrapDependenceSummary) {
  // A negative z and LOR print with their signs in both the rows and the summary; the untested
  // component adds a row of zeros to each block.
  const Components components = {tested_2x2(2, -1.5, -0.8, 0.5, 2.25, 2.3, 0, 0.13, 0.2, 0.12), untested(3)};
  // By hand: z = -1.5 / sqrt 1, p = erfc(1.5 / sqrt 2); zlor = -0.8 / 0.5;
  // mean LOR -0.8; p-levels of 2.25 and 2.3 with 1 df.
  const Lines expected = {
      "TEST2.CT, group =2",
      "component   df     z       LOR   S.E.LOR  chi2     G2",
      "__   2____   1____-1.50____-0.80____0.50____2.25____2.30__",
      "__   3____   0____0.00____0.00____0.00____0.00____0.00__",
      "component   df   low nrs P(chi2) P(Cochran) P(G2)",
      "__   2____   1____0.00____0.13____0.20____0.12__",
      "__   3____   0____0.00____0.00____0.00____0.00__",
      "N(0,1) signed statistic for trap-dependence =-1.5",
      "trap-happiness<0    trap-shyness>0 ",
      "P-level, two-sided test =0.13361",
      "logit(p*)-logit(p) =-0.8",
      "N(0,1) LOR statistic for trap-dependence =-1.6",
      "trap-happiness<0    trap-shyness>0 ",
      "P-level, two-sided test =0.1096",
      "df =1",
      "Quadratic Chi2 =2.25",
      "P-level =0.13361",
      "G2 =2.3",
      "P-level =0.12937",
  };
  EXPECT_EQ(render_test2ct(test2ct_result(2, components)), expected);
}

TEST(Test2clListing, NoBlankBeforeTheEqualSigns) {
  const Components components = {tested_2xk(2, 1, 3.5, 3.7, 0.06, 0.054)};
  // The figures are those of the TEST3.SM case; only the spacing differs, with "group=2" and every
  // summary label written without a blank before "=".
  const Lines expected = {
      "TEST2.CL, group=2",
      "component   df    chi2    G2",
      "__   2____   1____3.50____3.70__",
      "component   df   low nrs P(chi2)  P(G2)",
      "__   2____   1____0.00____0.06____0.05__",
      "df=1",
      "Quadratic Chi2=3.5",
      "P-level=0.061369",
      "G2=3.7",
      "P-level=0.054412",
  };
  EXPECT_EQ(render_test2cl(test2cl_result(2, components)), expected);
  // An untested component leaves the header and the two blocks, 5 lines, with no summary.
  EXPECT_EQ(render_test2cl(test2cl_result(1, {untested(2)})).size(), 5u);  // nothing tested
}

}  // namespace
}  // namespace tallix::gof
