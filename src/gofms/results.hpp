// SPDX-License-Identifier: GPL-3.0-or-later
// Component results of the multistate tests and their sums. The overall multisite test
// reads them too.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/types.hpp"

namespace tallix::gofms {

// One component of Test3G, 3G.Sm, 3G.SR or WBWA: the table of occasion t and site s.
// An empty batch (no animal caught at t in s) and a component that could not be tested
// are {NaN, NaN, 0, t, s, NaN}; summaries skip rows whose statistic is NaN.
struct ComponentRow {
  double statistic = std::numeric_limits<double>::quiet_NaN();  // Pearson chi-square, or the
                                                                // equivalent of an exact p-value
  double p_value = std::numeric_limits<double>::quiet_NaN();
  double df = 0;
  int occasion = 0;                                         // t, 1-based
  int site = 0;                                             // s, 1-based
  double exact = std::numeric_limits<double>::quiet_NaN();  // 1 exact test, 0 Pearson, NaN untested
  Mat observed{};                   // the table tested (after pooling); empty for an empty batch
  Mat expected{};                   // its expected counts under independence
  std::string note{};               // why it was not tested, or what pooling merged; may be empty
  bool pooled = false;              // some rows or columns were merged
  std::vector<std::string> rows{};  // what each row and column of `observed` holds
  std::vector<std::string> cols{};
  std::optional<double> signed_statistic{};  // N(0,1) statistic of the directional components
};
using ComponentTable = std::vector<ComponentRow>;

// One occasion of Test M. An unavailable occasion is {NaN, NaN, 0, t}.
struct TestMRow {
  double statistic = std::numeric_limits<double>::quiet_NaN();  // Pearson chi-square of the fit
  double p_value = std::numeric_limits<double>::quiet_NaN();    // 1 - chisquared_prob(statistic, df)
  double df = 0;
  int occasion = 0;  // t, 1-based
  Mat observed{};    // the table fitted (after pooling): mixtures then bases by recapture
  Mat expected{};    // the fitted expected counts, laid out as observed
  std::string note{};  // why the occasion is unavailable, or what pooling merged
  bool pooled = false;
  std::vector<std::string> rows{};  // what each row and column of `observed` holds
  std::vector<std::string> cols{};
  std::optional<double> signed_statistic{};  // N(0,1) statistic of the immediate component
};
using TestMTable = std::vector<TestMRow>;

// Names of the rows and columns of a table being pooled; each merge joins the names, so
// that the pooled table still says what each of its rows and columns holds.
struct TableLabels {
  std::vector<std::string> rows;
  std::vector<std::string> cols;

  bool empty() const { return rows.empty() && cols.empty(); }
  // Row (column) `from` added into row (column) `into` and deleted; no-op without labels.
  void merge_rows(Index into, Index from);
  void merge_cols(Index into, Index from);
  // "pooled: rows (newly marked + from site 2) merged; columns (occasion 5 site 1 +
  // occasion 5 site 2), (...) merged", empty when no merge was recorded.
  std::string note() const;
};

// Sum of the components whose statistic is not NaN: statistic S, degrees of freedom D and
// p = khisquare(S, D) (NaN when D = 0).
struct ComponentSum {
  double statistic = 0;
  double p_value = 0;
  double df = 0;
};
ComponentSum sum_components(const ComponentTable& rows);
ComponentSum sum_components(const TestMTable& rows);

}  // namespace tallix::gofms
