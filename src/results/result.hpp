// SPDX-License-Identifier: GPL-3.0-or-later
// The results of the goodness-of-fit commands as values: what a listing prints, a table
// shows, a plot draws, and JSON or CSV carries. The core libraries fill these; the listings,
// the desktop program's tables and plots and the machine-readable outputs are all rendered
// from them, so the numbers cannot differ between forms.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/types.hpp"

namespace tallix::results {

inline constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// How a component's statistic and p-value were obtained.
enum class Method {
  Asymptotic,      // Pearson chi-square (or G2) against its asymptotic chi-square law
  Exact,           // exact test (Fisher or its r x c form), written as its chi-square equivalent
  Pooled,          // asymptotic test on a table whose sparse rows or columns were merged
  PooledExact,     // exact test on a pooled table
  NotComputable,   // no test: too few animals, no df, a fit that failed; see `note`
};

// Stable lower-case names used in JSON and CSV.
inline const char* method_name(Method method) {
  switch (method) {
    case Method::Asymptotic: return "asymptotic";
    case Method::Exact: return "exact";
    case Method::Pooled: return "pooled";
    case Method::PooledExact: return "pooled-exact";
    case Method::NotComputable: return "not-computable";
  }
  return "not-computable";
}

// One component test: one occasion (and site, for the multisite tests) of one test.
struct Component {
  int occasion = 0;                 // 1-based
  std::optional<int> site;          // 1-based, for tests that have one
  double statistic = k_nan;         // chi-square (or its exact equivalent); NaN when not computable
  double df = 0;
  double p = k_nan;                 // upper-tail p-value; NaN when not computable
  Method method = Method::NotComputable;
  std::optional<double> signed_statistic;  // z of the directional 2 x 2 tests
  std::optional<double> lor;               // log-odds ratio, where the test has one
  std::optional<double> g2;                // likelihood-ratio statistic, where the test prints one
  std::optional<double> p_g2;
  std::optional<double> se_lor;            // standard error of lor
  std::optional<double> low;               // number of expected counts below 2 in the table tested
  std::optional<double> p_cochran;         // continuity-corrected p-value of the 2 x 2 tests
  std::string note;                 // why not computable, or what was pooled (plain words)
  Mat observed;                     // the table as tested (after pooling); may be empty
  Mat expected;                     // expected counts where the test computes them; may be empty
  std::vector<std::string> row_labels;     // what each row of `observed` holds, merged ones
  std::vector<std::string> column_labels;  // joined by " + "; empty when not named
  // The test that ran on a table without degree of freedom (Exact or Asymptotic): such a
  // component has nothing to test and is not computable, but the classic multisite
  // listings print that run as they always have (statistic 0, P 0, df 0 and the test's
  // flag). Empty for every other component.
  std::optional<Method> zero_df_test;
};
using Components = std::vector<Component>;

// A test-level figure: a sum over components, a directional statistic, a c-hat, ...
struct Statistic {
  std::string name;                 // "chi2", "G2", "z", "zlor", "c-hat", ... (stable key)
  std::string label;                // as a reader sees it, e.g. "Sum of TEST3.SR"
  double value = k_nan;
  double df = k_nan;                // NaN when the figure has no df
  double p = k_nan;                 // NaN when the figure has no p-value
  std::string p_kind;               // "upper-tail", "two-sided", "one-sided (happiness)", ...
  std::string reading;              // plain-words meaning and the usual next step; may be empty
};

// A Statistic from its fields, in their order.
inline Statistic make_statistic(std::string name, std::string label, double value, double df = k_nan, double p = k_nan,
                                std::string p_kind = "", std::string reading = "") {
  Statistic s;
  s.name = std::move(name);
  s.label = std::move(label);
  s.value = value;
  s.df = df;
  s.p = p;
  s.p_kind = std::move(p_kind);
  s.reading = std::move(reading);
  return s;
}

// One maximum-likelihood fit (AS or JMV).
struct Fit {
  std::string model;                // "AS", "JMV", "CJS"
  double deviance = k_nan;
  int parameters = 0;               // number of estimated parameters
  double rank = k_nan;              // numerical (or validated) rank
  int iterations = 0;
  std::string stop_reason;          // how the minimiser stopped, in words
  bool converged = false;
};

// The stable codes of a reading (reading.hpp holds the rule that decides them).
enum class Code { NoLackOfFit, Transience, TrapDependence, Memory, Overdispersion, Structural, LowPower };

// "no-lack-of-fit", "transience", "trap-dependence", "memory", "overdispersion",
// "structural", "low-power": the names JSON and CSV carry.
inline const char* code_name(Code code) {
  switch (code) {
    case Code::NoLackOfFit:
      return "no-lack-of-fit";
    case Code::Transience:
      return "transience";
    case Code::TrapDependence:
      return "trap-dependence";
    case Code::Memory:
      return "memory";
    case Code::Overdispersion:
      return "overdispersion";
    case Code::Structural:
      return "structural";
    case Code::LowPower:
      return "low-power";
  }
  return "low-power";
}

// What a result means and what to do next (results::read in reading.hpp decides it).
struct Reading {
  Code code = Code::LowPower;
  double c_hat = k_nan;        // the estimate read: chi2/df, or the bootstrap's observed/mean
  double c_hat_df = k_nan;     // the df of chi2/df
  double c_hat_used = k_nan;   // the c-hat to use with the model recommended (>= 1); NaN for one test alone
  double c_hat_model = k_nan;  // chi2/df once the effects found are set aside; NaN when none is
  std::string model;           // the model to fit next; empty when the model tested stands
  std::string text;            // the reading in plain words
};

// Which result a TestResult is: set where the result is built (make_test_result), and what
// the code that treats one test apart from the others goes by, never the name it is listed
// under.
enum class TestKind {
  Other,  // a result read back under a name this program does not give
  MArray,
  Test3Sr,
  Test3Sm,
  Test2Ct,
  Test2Cl,
  SingleSiteGlobal,  // the sum of the single-site tests over groups
  Test3G,
  Wbwa,
  TestM,
  Test3GTransience,
  Test3GNext,
  TestMImmediate,
  TestMLater,
  LrtJmvAs,
  Overall,  // the overall multisite test
  CHat,     // a "Summary and c-hat"
  Bootstrap,
};

// The name a result of `kind` is listed, exported and saved under ("TEST3.SR", "LRT JMV-AS",
// ...); empty for Other.
inline const char* test_name(TestKind kind) {
  switch (kind) {
    case TestKind::Other:
      return "";
    case TestKind::MArray:
      return "M-ARRAY";
    case TestKind::Test3Sr:
      return "TEST3.SR";
    case TestKind::Test3Sm:
      return "TEST3.SM";
    case TestKind::Test2Ct:
      return "TEST2.CT";
    case TestKind::Test2Cl:
      return "TEST2.CL";
    case TestKind::SingleSiteGlobal:
      return "GLOBAL";
    case TestKind::Test3G:
      return "TEST3G";
    case TestKind::Wbwa:
      return "WBWA";
    case TestKind::TestM:
      return "TESTM";
    case TestKind::Test3GTransience:
      return "TEST3G-TRANSIENCE";
    case TestKind::Test3GNext:
      return "TEST3G-NEXT";
    case TestKind::TestMImmediate:
      return "TESTM-IMMEDIATE";
    case TestKind::TestMLater:
      return "TESTM-LATER";
    case TestKind::LrtJmvAs:
      return "LRT JMV-AS";
    case TestKind::Overall:
      return "OVERALL";
    case TestKind::CHat:
      return "C-HAT";
    case TestKind::Bootstrap:
      return "BOOTSTRAP";
  }
  return "";
}

// The kind of a result saved under `name` (a session read back); Other for a name no
// kind has.
inline TestKind test_kind(std::string_view name) {
  for (int k = static_cast<int>(TestKind::MArray); k <= static_cast<int>(TestKind::Bootstrap); ++k) {
    if (name == test_name(static_cast<TestKind>(k))) {
      return static_cast<TestKind>(k);
    }
  }
  return TestKind::Other;
}

// One test on one group.
struct TestResult {
  TestKind kind = TestKind::Other;
  std::string test;                 // its name, test_name(kind)
  int group = 0;                    // 1-based; 0 for a sum over groups (see `groups`)
  std::string group_name;           // the name of that group, empty when it has none
  std::vector<int> groups;          // the groups the figures sum (1-based, increasing); empty
                                    // means {group}
  bool all_groups = false;          // `groups` holds every group of the data set
  std::optional<Reading> reading;   // what the result means; none for the m-array
  std::vector<Component> components;
  std::vector<Statistic> statistics;  // sums and directional statistics, in listing order
  std::vector<Fit> fits;
  std::vector<Mat> marray;          // M-ARRAY: one matrix per site (single site: one)
  std::vector<std::vector<double>> releases;  // M-ARRAY: per site of release, the animals released
                                              // at each release occasion (R_i), in occasion order
  std::vector<double> replicates;   // BOOTSTRAP: the statistic of each replicate run, in
                                    // replicate order, NaN where not computable
};

// A result of `kind` on group `group` (0 for a sum over groups), named after its kind.
inline TestResult make_test_result(TestKind kind, int group) {
  TestResult r;
  r.kind = kind;
  r.test = test_name(kind);
  r.group = group;
  return r;
}

// The groups of a test's figures: `groups`, or {group} when it is empty.
inline std::vector<int> groups_of(const TestResult& test) {
  return !test.groups.empty() ? test.groups : std::vector<int>{test.group};
}

// Which groups a test's figures are over, as a reader sees it: "group 2", "all groups"
// (only when every group of the data set is in the sum), "groups 1, 3".
inline std::string group_label(const TestResult& test) {
  if (test.all_groups && (test.group == 0 || test.groups.size() > 1)) {
    return "all groups";
  }
  if (test.groups.empty() && test.group == 0) {
    return "selected groups";
  }
  const std::vector<int> groups = groups_of(test);
  if (groups.size() == 1) {
    return "group " + std::to_string(groups.front());
  }
  std::string label = "groups ";
  for (size_t k = 0; k < groups.size(); ++k) {
    label += (k > 0 ? ", " : "") + std::to_string(groups[k]);
  }
  return label;
}

// The first statistic of a test with the given name; nullptr when it has none.
inline const Statistic* find_statistic(const TestResult& test, const std::string& name) {
  for (const auto& s : test.statistics) {
    if (s.name == name) {
      return &s;
    }
  }
  return nullptr;
}

// One run of a command: what the results browser lists and the exports write.
struct CommandResult {
  std::string command;              // CLI name of the command, e.g. "test3sr"
  std::string title;                // listing title, e.g. "Test3.SR"
  std::string data_file;            // path of the data set's file
  std::string time;                 // ISO 8601 local time of the run
  std::vector<TestResult> tests;    // in the order run (per group, per test)
  Lines listing;                    // the classic listing, byte for byte
  Lines details;                    // the console diagnostics of the command
};

}  // namespace tallix::results
