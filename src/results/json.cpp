// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <nlohmann/json.hpp>

#include "results/export.hpp"

namespace tallix::results {

namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so any non-finite value becomes null.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json number(const std::optional<double>& v) { return v ? number(*v) : json(nullptr); }

// Degrees of freedom and ranks: an integer when whole (3, not 3.0), else as number() writes it.
json count(double v) {
  // Above 2^53, doubles are spaced more than 1 apart and the cast to long long could round, so
  // larger values stay plain numbers. For example, 3.0 gives 3, 2.5 stays 2.5, and NaN becomes
  // null through number().
  constexpr double k_exact_limit = 9007199254740992.0;  // 2^53: every whole double below is exact
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) <= k_exact_limit) {
    return json(static_cast<long long>(v));
  }
  return number(v);
}

// The matrix is written row by row, each row an array of numbers with non-finite cells as null; a
// matrix with no rows gives [].
json matrix(const Mat& m) {
  json rows = json::array();
  for (Index i = 0; i < m.rows(); ++i) {
    json row = json::array();
    for (Index j = 0; j < m.cols(); ++j) {
      row.push_back(number(m(i, j)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A component without a site gets null rather than losing the key, so every component object has
// the same keys.
json component(const Component& c) {
  return {{"occasion", c.occasion},
          {"site", c.site ? json(*c.site) : json(nullptr)},
          {"statistic", number(c.statistic)},
          {"df", count(c.df)},
          {"p", number(c.p)},
          {"method", method_name(c.method)},
          {"signed", number(c.signed_statistic)},
          {"lor", number(c.lor)},
          {"se_lor", number(c.se_lor)},
          {"g2", number(c.g2)},
          {"p_g2", number(c.p_g2)},
          {"low", number(c.low)},
          {"p_cochran", number(c.p_cochran)},
          {"note", c.note},
          {"observed", matrix(c.observed)},
          {"expected", matrix(c.expected)},
          {"rows", c.row_labels},
          {"columns", c.column_labels}};
}

// p_kind and reading are written as stored, while the degrees of freedom go through count so that
// whole values come out as integers.
json statistic(const Statistic& s) {
  return {{"name", s.name},   {"label", s.label},   {"value", number(s.value)}, {"df", count(s.df)},
          {"p", number(s.p)}, {"p_kind", s.p_kind}, {"reading", s.reading}};
}

json fit(const Fit& f) {
  return {{"model", f.model},
          {"deviance", number(f.deviance)},
          {"parameters", f.parameters},
          {"rank", count(f.rank)},
          {"iterations", f.iterations},
          {"stop_reason", f.stop_reason},
          {"converged", f.converged}};
}

// A test without a reading gets null in place of the whole reading object.
json reading(const std::optional<Reading>& r) {
  if (!r) {
    return nullptr;
  }
  return {{"code", code_name(r->code)},
          {"c-hat", number(r->c_hat)},
          {"c-hat-df", number(r->c_hat_df)},
          {"c-hat-used", number(r->c_hat_used)},
          {"c-hat-model", number(r->c_hat_model)},
          {"model", r->model},
          {"text", r->text}};
}

json test_result(const TestResult& t) {
  // An empty group name is written as null rather than as an empty string.
  json out = {{"test", t.test},
              {"group", t.group},
              {"group_name", t.group_name.empty() ? json(nullptr) : json(t.group_name)},
              {"groups", groups_of(t)},
              {"all_groups", t.all_groups},
              {"group_label", group_label(t)},
              {"reading", reading(t.reading)}};
  // Each array is created even when it is empty, so a reader can rely on every key of a test being
  // present.
  json& components = out["components"] = json::array();
  for (const auto& c : t.components) {
    components.push_back(component(c));
  }
  json& statistics = out["statistics"] = json::array();
  for (const auto& s : t.statistics) {
    statistics.push_back(statistic(s));
  }
  json& fits = out["fits"] = json::array();
  for (const auto& f : t.fits) {
    fits.push_back(fit(f));
  }
  json& marray = out["marray"] = json::array();
  for (const auto& m : t.marray) {
    marray.push_back(matrix(m));
  }
  json& releases = out["releases"] = json::array();
  for (const auto& r : t.releases) {
    json totals = json::array();
    for (double v : r) {
      totals.push_back(number(v));
    }
    releases.push_back(std::move(totals));
  }
  json& replicates = out["replicates"] = json::array();
  for (double r : t.replicates) {
    replicates.push_back(number(r));
  }
  return out;
}

// The listing and details are added after the tests, exactly as they are stored in the command.
json command_result(const CommandResult& c) {
  json out = {{"command", c.command}, {"title", c.title}, {"data_file", c.data_file}, {"time", c.time}};
  json& tests = out["tests"] = json::array();
  for (const auto& t : c.tests) {
    tests.push_back(test_result(t));
  }
  out["listing"] = c.listing;
  out["details"] = c.details;
  return out;
}

}  // namespace

std::string json_document(const Session& session) {
  // nlohmann::json objects keep their keys sorted, so the dump lists keys alphabetically rather
  // than in the order they are written here.
  json doc = {{"schema", "tallix-results"}, {"schema_version", k_schema_version}, {"program", session.program}};
  doc["data"] = {{"name", session.data.name},         {"kind", session.data.kind},
                 {"occasions", session.data.occasions}, {"groups", session.data.groups},
                 {"sites", session.data.sites},         {"grouped", session.data.grouped}};
  doc["logbook"] = session.logbook;
  json& commands = doc["commands"] = json::array();
  for (const auto& c : session.commands) {
    commands.push_back(command_result(c));
  }
  // The error key exists only when the session ended with an error, so a reader must test for its
  // presence.
  if (session.error) {
    doc["error"] = {{"kind", session.error->kind},
                    {"message", session.error->message},
                    {"exit_status", session.error->exit_status}};
  }
  // Invalid UTF-8 in a file name or a note is replaced rather than failing the whole document.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tallix::results
