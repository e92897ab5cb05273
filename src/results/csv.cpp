// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include "common/text.hpp"
#include "results/export.hpp"

namespace tallix::results {

namespace {

std::string number(double v) {
  if (!std::isfinite(v)) {
    return "";
  }
  return format_values("%.17g", {v});  // every digit, with a decimal point in any locale
}

std::string number(const std::optional<double>& v) { return v ? number(*v) : std::string(); }

void add_row(std::string& out, const std::vector<std::string>& fields) {
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) {
      out += ',';
    }
    out += csv_field(fields[k]);
  }
  out += "\r\n";
}

}  // namespace

const std::vector<std::string>& csv_columns() {
  static const std::vector<std::string> columns{"test",   "group",      "occasion", "site",    "statistic",
                                                "df",     "p",          "method",   "signed",  "lor",
                                                "note",   "group_name", "groups",   "reading", "c-hat",
                                                "c-hat-used"};
  return columns;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

std::string csv_table(const std::vector<CommandResult>& commands) {
  std::string out;
  add_row(out, csv_columns());
  for (const auto& command : commands) {
    for (const auto& test : command.tests) {
      const std::string group = std::to_string(test.group);
      // Every row of a test says which groups its figures sum and how the test reads.
      std::string groups;
      for (int g : groups_of(test)) {
        groups += (groups.empty() ? "" : " ") + std::to_string(g);
      }
      const std::vector<std::string> read =
          test.reading ? std::vector<std::string>{code_name(test.reading->code), number(test.reading->c_hat),
                                                  number(test.reading->c_hat_used)}
                       : std::vector<std::string>{"", "", ""};
      auto row = [&](std::vector<std::string> fields) {
        fields.push_back(groups);
        fields.insert(fields.end(), read.begin(), read.end());
        add_row(out, fields);
      };
      for (const auto& c : test.components) {
        row({test.test, group, std::to_string(c.occasion), c.site ? std::to_string(*c.site) : "", number(c.statistic),
             number(c.df), number(c.p), method_name(c.method), number(c.signed_statistic), number(c.lor), c.note, test.group_name});
      }
      // Test-level figures: the method column holds the statistic's key, the note its label.
      for (const auto& s : test.statistics) {
        row({test.test, group, "", "", number(s.value), number(s.df), number(s.p), s.name, "", "", s.label, test.group_name});
      }
    }
  }
  return out;
}

}  // namespace tallix::results
