// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include "common/text.hpp"
#include "results/export.hpp"

namespace tallix::results {

namespace {

// Non-finite values give an empty field. %.17g keeps every significant digit of a double, so the
// text reads back to the same value, and a whole number such as 3 is written without a decimal
// point.
std::string number(double v) {
  if (!std::isfinite(v)) {
    return "";
  }
  return format_values("%.17g", {v});  // every digit, with a decimal point in any locale
}

// An absent optional gives an empty field, just like a NaN.
std::string number(const std::optional<double>& v) { return v ? number(*v) : std::string(); }

// Every field passes through csv_field, so commas, quotes and line breaks inside a field cannot
// split the row; each row ends in CR LF.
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
  // There are twenty columns: each row built in csv_table supplies 6 leading fields, 4 for the
  // place, 7 figures and 3 for the reading, and 6 + 4 + 7 + 3 = 20. A new column therefore needs a
  // matching field in every row.
  static const std::vector<std::string> columns{"command",   "data_file", "test",    "group",          "group_name",
                                                "groups",    "occasion",  "site",    "statistic_name", "label",
                                                "statistic", "df",        "p",       "method",         "signed",
                                                "lor",       "note",      "reading", "c-hat",          "c-hat-used"};
  return columns;
}

std::string csv_field(const std::string& text) {
  // For example, a"b,c becomes "a""b,c"; a field without any of the four characters goes out
  // unchanged, even if it has leading spaces.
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
      // Every row of a test says which command and data set it comes from, which groups its
      // figures sum and how the test reads. Component rows leave the statistic's name and label
      // empty; statistic rows leave the occasion, site, method and the component's own figures empty.
      std::string groups;
      for (int g : groups_of(test)) {
        // The groups a test sums are joined by single spaces, for example "1 2 3", which keeps
        // commas out of the field.
        groups += (groups.empty() ? "" : " ") + std::to_string(g);
      }
      // The reading's three fields are repeated on every row of the test, and are three empty
      // fields when the test has no reading.
      const std::vector<std::string> read =
          test.reading ? std::vector<std::string>{code_name(test.reading->code), number(test.reading->c_hat),
                                                  number(test.reading->c_hat_used)}
                       : std::vector<std::string>{"", "", ""};
      // The lambda captures out by reference, so each call appends one row: first all component
      // rows of the test, then all its statistic rows.
      auto row = [&](const std::vector<std::string>& where, const std::vector<std::string>& figures) {
        std::vector<std::string> fields = {command.command, command.data_file, test.test,
                                           group,           test.group_name,   groups};
        fields.insert(fields.end(), where.begin(), where.end());
        fields.insert(fields.end(), figures.begin(), figures.end());
        fields.insert(fields.end(), read.begin(), read.end());
        add_row(out, fields);
      };
      for (const auto& c : test.components) {
        row({std::to_string(c.occasion), c.site ? std::to_string(*c.site) : "", "", ""},
            {number(c.statistic), number(c.df), number(c.p), method_name(c.method), number(c.signed_statistic),
             number(c.lor), c.note});
      }
      for (const auto& s : test.statistics) {
        row({"", "", s.name, s.label}, {number(s.value), number(s.df), number(s.p), "", "", "", ""});
      }
    }
  }
  return out;
}

}  // namespace tallix::results
