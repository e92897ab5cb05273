// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/components.hpp"

#include <string>
#include <utility>

#include "stats/independence.hpp"

namespace tallix::gof {

namespace {

using results::Component;
using results::Method;

// These are the notes for a component left untested; the 2 x K one may be followed by the pooling
// note.
constexpr const char* k_untested_2x2 = "not tested: a row or a column of the table is empty";
constexpr const char* k_untested_2xk = "not tested: no degree of freedom left after pooling";

// A tested table whose expected values were all 2 or more is asymptotic; otherwise its
// statistic is the chi-square equivalent of the exact p-value.
Method method_of(double low) { return low > 0 ? Method::Exact : Method::Asymptotic; }

// Builds the part both kinds of component share. The labels are kept only when their counts match
// the table's rows and columns. Expected values are computed only for a nonempty table with a
// positive total, so an all-zero table carries none.
Component with_table(int occasion, const Mat& table, std::vector<std::string> rows, std::vector<std::string> cols) {
  Component c;
  c.occasion = occasion;
  c.observed = table;
  if (static_cast<Index>(rows.size()) == table.rows() && static_cast<Index>(cols.size()) == table.cols()) {
    c.row_labels = std::move(rows);
    c.column_labels = std::move(cols);
  }
  if (table.size() > 0 && table.sum() > 0) {
    c.expected = stats::expected_values(table);
  }
  return c;
}

// The figures of a tested table that both kinds of test of independence give (x222 for
// 2 x 2 tables, x2 for the others): df, chi2 and G2 with their p-values, the count of low
// expected values and the method it implies.
template <typename Test>
void set_tested(Component& c, const Test& u) {
  c.df = u.df;
  c.statistic = u.chi2;
  c.p = u.p_chi2;
  c.g2 = u.g2;
  c.p_g2 = u.p_g2;
  c.low = u.low;
  c.method = method_of(u.low);
}

}  // namespace

// Spans are 0-based input columns, so adding first_occasion gives the occasion number. With
// first_occasion 5, span {0, 0} gives "occasion 5" and span {0, 2} gives "occasions 5-7".
std::vector<std::string> occasion_columns(const Pooled2k& pooled, int first_occasion) {
  std::vector<std::string> names;
  for (const auto& [first, last] : pooled.spans) {
    const std::string from = std::to_string(first_occasion + first);
    names.push_back(first == last ? "occasion " + from
                                  : "occasions " + from + "-" + std::to_string(first_occasion + last));
  }
  return names;
}

// Only spans with first != last are listed. With first_occasion 2 and spans {0, 0}, {1, 3}, this
// gives "pooled: <what> 3-5 merged".
std::string pooling_note(const Pooled2k& pooled, int first_occasion, const char* what) {
  std::string runs;
  for (const auto& [first, last] : pooled.spans) {
    if (first == last) {
      continue;
    }
    runs += runs.empty() ? "" : ", ";
    runs += std::to_string(first_occasion + first) + "-" + std::to_string(first_occasion + last);
  }
  return runs.empty() ? std::string() : "pooled: " + std::string(what) + " " + runs + " merged";
}

bool four_positive_totals(const Mat& table) {
  return (table.rowwise().sum().array() > 0).all() && (table.colwise().sum().array() > 0).all();
}

int pooled_df(const Mat& table) {
  // An all-zero table needs this case: it has no positive row or column, and (0 - 1)(0 - 1) would
  // give 1.
  if ((table.array() == 0).all()) {
    return 0;
  }
  const Index rows = (table.rowwise().sum().array() > 0).count();
  const Index cols = (table.colwise().sum().array() > 0).count();
  return static_cast<int>((cols - 1) * (rows - 1));
}

Component component_2x2(int occasion, const Mat& table, std::vector<std::string> rows, std::vector<std::string> cols) {
  Component c = with_table(occasion, table, std::move(rows), std::move(cols));
  // x222 is called only when all four totals are positive, so its df is 1 here.
  if (!four_positive_totals(table)) {
    c.low = 0;
    c.note = k_untested_2x2;
    return c;
  }
  const X222 u = x222(table, k_low_expected);
  set_tested(c, u);
  c.signed_statistic = u.z;
  c.lor = u.lor;
  c.se_lor = u.se_lor;
  c.p_cochran = u.p_cochran;
  return c;
}

Component component_2xk(int occasion, const Pooled2k& pooled, int first_column_occasion,
                        std::vector<std::string> rows) {
  Component c = with_table(occasion, pooled.table, std::move(rows), occasion_columns(pooled, first_column_occasion));
  const std::string merged = pooling_note(pooled, first_column_occasion, "next captures at occasions");
  // This check comes before x2, so a table with no degree of freedom gets the reason, plus the
  // merge when columns were merged.
  if (pooled_df(pooled.table) <= 0) {
    c.low = 0;
    c.note = merged.empty() ? k_untested_2xk : std::string(k_untested_2xk) + "; " + merged;
    return c;
  }
  const X2 u = x2(pooled.table, k_low_expected);
  set_tested(c, u);
  if (!merged.empty()) {
    // Whether the test was exact is kept through pooling: Exact becomes PooledExact and Asymptotic
    // becomes Pooled.
    c.method = c.method == Method::Exact ? Method::PooledExact : Method::Pooled;
    c.note = merged;
  }
  return c;
}

ComponentSums sum_components(const Components& components) {
  ComponentSums s;
  for (const auto& c : components) {
    if (c.method == Method::NotComputable) {
      continue;
    }
    s.df += c.df;
    s.chi2 += c.statistic;
    // value_or(0) makes an absent figure add nothing. lor_count counts only components with a
    // positive S.E., while se_squared adds 0 for the others.
    s.g2 += c.g2.value_or(0);
    s.z += c.signed_statistic.value_or(0);
    s.lor += c.lor.value_or(0);
    const double se = c.se_lor.value_or(0);
    if (se > 0) {
      s.lor_count += 1;
    }
    s.se_squared += se * se;
  }
  return s;
}

}  // namespace tallix::gof
