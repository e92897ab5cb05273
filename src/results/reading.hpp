// SPDX-License-Identifier: GPL-3.0-or-later
// What a goodness-of-fit result means and what to do next: one rule, used by every c-hat
// (chi2/df of the single-site and of the multisite global test, the bootstrap's
// observed/mean) and by the own result of each test (TEST3.SR, TEST3.SM, TEST2.CT,
// TEST2.CL, the global test over groups, Test3G, WBWA, Test M and their directional
// components, the JMV-AS likelihood-ratio test, the overall multisite test). It decides from the evidence taken
// together: the global test's P and df, the directional tests, c-hat, and how many components could be computed, never
// from c-hat alone.
//
// The rule, at the level 0.05 (the practice of the capture-recapture literature for
// c-hat and QAICc: Lebreton, Burnham, Clobert and Anderson 1992; Burnham and Anderson
// 2002, Model Selection and Multimodel Inference):
//  1. No component could be tested (no df): `low-power`; c-hat is not estimated and 1 is
//     the c-hat used, with fit unassessed.
//  2. Under overdispersion the directional statistics are overdispersed too: each is judged
//     on its statistic divided by the c-hat of the components that name no effect, when that
//     c-hat is above 1 (the quasi-likelihood scaling of Burnham and Anderson 2002). Then a
//     directional test is significant (transience: TEST3.SR or the transience component of
//     Test3G, one-sided; trap-dependence: TEST2.CT or the immediate component of Test M,
//     two-sided; memory: WBWA; the JMV-AS test, whose effect is a site-dependent structure): the effect is named with
//     the model to fit next, and its components are set aside: c-hat for that model = (chi2 - their chi2) / (df - their
//     df). Above 3 the rest still shows a structural lack of fit (`structural`); else the code of the most significant
//     effect, with c-hat used = max(1, c-hat for that model).
//  3. Otherwise the global test is read: P >= 0.05 gives `no-lack-of-fit` (c-hat below 1
//     used as 1; above 1 an estimate, inflating optional), or `low-power` when more than
//     half of the components could not be computed or the test has fewer than 5 df;
//     P < 0.05 gives `overdispersion` when c-hat <= 3 (inflate the variances by c-hat and
//     rank models by QAICc) and `structural` above 3 (look for a better model before
//     inflating).
//  4. With a bootstrap, its P (k + 1)/(B + 1) replaces the asymptotic one and its c-hat
//     (observed / mean of the replicates) is the one used when at least 100 replicates
//     were computable: the mean of the replicates measures what the statistic is under
//     the model with these data's sparse tables, where chi2/df assumes each component
//     follows its chi-square law. A stopped run says so.
// A test's own reading (Evidence::scope = Scope::OneTest) follows the same rule on that
// test alone; it cannot give the c-hat to use (c_hat_used is NaN): that needs every
// component, in "Summary and c-hat".
//
// Adding a directional component's reading (a new test that names a cause of lack of fit):
//  1. Give its effect an Effect below (a new value needs its stable code in code_name(),
//     its words and its next model in reading.cpp's effect table).
//  2. Describe the component as a Directional: its effect, the name of its test, its
//     p-value (one-sided where the effect has a sign), and its chi2 and df, the share of
//     the global statistic that the next model accounts for.
//  3. Push it onto the Evidence of the global reading (src/chat/chat.cpp builds it for
//     "Summary and c-hat"), give its result a TestKind (result.hpp) and a case for that
//     kind in evidence_of() in reading.cpp, which gives the test's own reading.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/result.hpp"

namespace tallix::results {

inline constexpr double k_reading_level = 0.05;  // significance level of every reading
inline constexpr double k_structural_c_hat = 3;  // c-hat above which lack of fit is structural
inline constexpr double k_few_df = 5;            // a test on fewer df has little power
inline constexpr int k_min_bootstrap = 100;      // replicates needed for the bootstrap c-hat

// The cause a directional component names.
enum class Effect {
  Transience,      // TEST3.SR: newly marked animals seen again less often than the others
  TrapDependence,  // TEST2.CT: capture depends on capture at the previous occasion
  Memory,          // WBWA: animals go back to the site where they were seen before
  SiteDependence,  // LRT JMV-AS: the parameters depend on the site of departure (AS rejected)
};

// How a directional test's p-value was obtained.
enum class Tail {
  OneSidedZ,  // a one-sided test of an N(0,1) statistic (transience)
  TwoSidedZ,  // a two-sided test of an N(0,1) statistic (trap-dependence)
  ChiSquare,  // the upper tail of its chi2 share on its df (WBWA, the JMV-AS test)
};

struct Directional {
  Effect effect = Effect::Transience;
  std::string test;     // name of its test as listed, e.g. "TEST3.SR"
  double p = k_nan;     // its p-value; NaN when not computable
  double chi2 = k_nan;  // its share of the global statistic and its df, set aside when the
  double df = k_nan;    // effect is found (NaN when it is not part of the global sum)
  std::string detail;   // e.g. "trap-happiness"; may be empty
  Tail tail = Tail::ChiSquare;
};

struct BootstrapEvidence {
  double p = k_nan;      // (k + 1) / (B + 1) over the B computable replicates
  double c_hat = k_nan;  // observed / mean of the replicates
  double mean_df = k_nan;
  int computable = 0;  // replicates with a statistic
  int run = 0;         // replicates run
  int requested = 0;
  bool stopped = false;  // the run was stopped before all requested replicates ran
};

enum class Scope {
  GlobalTest,  // the global test of a model (its c-hat is the one to use)
  OneTest,     // one test alone (its own reading)
};

struct Evidence {
  Scope scope = Scope::GlobalTest;
  std::string test;     // what the statistic sums, e.g. "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL"
  double chi2 = k_nan;  // the global (or the test's) statistic, df and upper-tail P
  double df = k_nan;
  double p = k_nan;
  std::vector<Directional> directional;
  int components = 0;      // components of the tests summed
  int not_computable = 0;  // of which not computable
  std::optional<BootstrapEvidence> bootstrap;
};

// The reading of the evidence (see the rule above).
Reading read(const Evidence& evidence);

// The evidence one test's result carries about itself, for its own reading, by its kind;
// nothing for a result that is not a test of fit (the m-array, a c-hat summary, a
// bootstrap, a result of kind Other).
std::optional<Evidence> evidence_of(const TestResult& test);

}  // namespace tallix::results
