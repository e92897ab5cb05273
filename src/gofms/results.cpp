// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/results.hpp"

#include <cmath>
#include <string>

#include "gofms/tools.hpp"

namespace tallix::gofms {

namespace {

// merged() recognises a merged name by the presence of this separator.
constexpr const char* k_join = " + ";

// Appends the name of `from` to that of `into`, then erases `from`. Indices are those before the
// merge, matching the table operation. Example: rows {a, b, c} with merge(0, 2) become {"a + c",
// "b"}. Empty labels leave the call as a no-op, so pooling without names still works.
void merge(std::vector<std::string>& names, Index into, Index from) {
  if (names.empty()) {
    return;
  }
  names[static_cast<size_t>(into)] += k_join + names[static_cast<size_t>(from)];
  names.erase(names.begin() + from);
}

// Only names holding the separator are listed, each in parentheses, separated by ", ". Example:
// {"a + c", "b", "d + e"} gives "(a + c), (d + e)".
std::string merged(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (name.find(k_join) != std::string::npos) {
      out += (out.empty() ? "(" : ", (") + name + ")";
    }
  }
  return out;
}

}  // namespace

void TableLabels::merge_rows(Index into, Index from) { merge(rows, into, from); }
void TableLabels::merge_cols(Index into, Index from) { merge(cols, into, from); }

std::string TableLabels::note() const {
  const std::string r = merged(rows);
  const std::string c = merged(cols);
  if (r.empty() && c.empty()) {
    return {};
  }
  std::string out = "pooled:";
  if (!r.empty()) {
    // The ";" is inserted only when both a rows part and a columns part appear.
    out += " rows " + r + " merged";
  }
  if (!c.empty()) {
    out += std::string(r.empty() ? "" : ";") + " columns " + c + " merged";
  }
  return out;
}

ComponentSum sum_components(const Components& rows) {
  ComponentSum sum;
  for (const auto& row : rows) {
    // A NaN statistic drops its df too, so untested components add nothing to D.
    if (!std::isnan(row.statistic)) {
      sum.statistic += row.statistic;
      sum.df += row.df;
    }
  }
  // When every component was left out, this is khisquare(0, 0).
  sum.p_value = khisquare(sum.statistic, sum.df);
  return sum;
}

}  // namespace tallix::gofms
