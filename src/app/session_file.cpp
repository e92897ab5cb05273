// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session_file.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tallix::app {

namespace {

using nlohmann::json;

// A double that reads back as itself: a JSON number (written with every digit it needs),
// or "NaN", "Inf", "-Inf".
json number(double v) {
  // JSON has no literal for NaN or infinity, so these three values are written as strings;
  // to_number turns the same three strings back into them.
  if (std::isnan(v)) {
    return "NaN";
  }
  if (std::isinf(v)) {
    return v > 0 ? "Inf" : "-Inf";
  }
  return v;
}

// Reads what number() wrote. Any other string throws. A value that is neither a string nor a
// number throws from get<double>; read_session turns either throw into its "damaged" error.
double to_number(const json& j) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "Inf") {
      return std::numeric_limits<double>::infinity();
    }
    if (s == "-Inf") {
      return -std::numeric_limits<double>::infinity();
    }
    if (s == "NaN") {
      return std::numeric_limits<double>::quiet_NaN();
    }
    throw std::runtime_error("a number is written as \"" + s + "\"");
  }
  return j.get<double>();
}

// An absent value is saved as JSON null, so that it stays apart from a NaN, which is saved as
// "NaN".
json optional_number(const std::optional<double>& v) { return v ? number(*v) : json(nullptr); }

// Reads what optional_number wrote: null becomes nullopt, and anything else must be a number or
// one of the three special strings.
std::optional<double> to_optional(const json& j) {
  if (j.is_null()) {
    return std::nullopt;
  }
  return to_number(j);
}

// A matrix as its shape and its values row by row.
template <typename M>
json matrix(const M& m) {
  // The values go into one flat array in row order: entry (i, k) lands at index i * cols + k,
  // which is the order to_matrix reads them back in.
  json values = json::array();
  for (Index i = 0; i < m.rows(); ++i) {
    for (Index k = 0; k < m.cols(); ++k) {
      // The branch is chosen at compile time. Integer scalars go out as JSON integers, so
      // whole_value can read them back exactly. Floating ones go through number() so that NaN and
      // infinities survive.
      if constexpr (std::is_integral_v<typename M::Scalar>) {
        values.push_back(static_cast<long long>(m(i, k)));  // counts and states, exactly
      } else {
        values.push_back(number(static_cast<double>(m(i, k))));
      }
    }
  }
  // A 2 x 3 matrix becomes {"rows": 2, "cols": 3, "values": [six entries]}. The shape is kept
  // apart from the values because a 0 x 5 matrix and a 5 x 0 matrix both have no values at all.
  return {{"rows", m.rows()}, {"cols", m.cols()}, {"values", std::move(values)}};
}

// A state or a count as saved: a whole number that the data set holds (a state 0 to 255,
// a count of magnitude below 2^63, as the readers take them). A hand-edited value beyond
// that is refused, never wrapped.
template <typename T>
T whole_value(const json& v) {
  // For a signed T the range is made symmetric, from -max to max, so the lowest value of T itself
  // is refused. For an 8-bit unsigned T the accepted range is 0 to 255.
  constexpr auto most = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  constexpr std::int64_t least = std::is_signed_v<T> ? -most : 0;
  // A JSON unsigned integer above INT64_MAX is ruled out before get<int64_t>, which could
  // otherwise turn it into a negative or small number that passes the range test. A float such as
  // 3.0 fails is_number_integer and is refused too.
  if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t{INT64_MAX})) {
    const auto n = v.get<std::int64_t>();
    if (n >= least && n <= most) {
      return static_cast<T>(n);
    }
  }
  // The message shows the offending JSON text and the accepted range, for example "the data hold
  // 300 where a whole number from 0 to 255 belongs".
  throw std::runtime_error("the data hold " + v.dump() + " where a whole number from " + std::to_string(least) +
                           " to " + std::to_string(most) + " belongs");
}

template <typename M>
M to_matrix(const json& j) {
  // The shape is checked against the number of values before the matrix is built, so indexing
  // values[at++] below never runs past the array. A 0 x 0 table with an empty array passes.
  const Index rows = j.at("rows").get<Index>();
  const Index cols = j.at("cols").get<Index>();
  const json& values = j.at("values");
  if (rows < 0 || cols < 0 || values.size() != static_cast<size_t>(rows * cols)) {
    throw std::runtime_error("a table does not hold as many values as its shape says");
  }
  M m(rows, cols);
  size_t at = 0;
  for (Index i = 0; i < rows; ++i) {
    for (Index k = 0; k < cols; ++k) {
      // Mirrors the branch in matrix(). Integer cells are range-checked by whole_value, and
      // floating cells accept the NaN and Inf strings.
      if constexpr (std::is_integral_v<typename M::Scalar>) {
        m(i, k) = whole_value<typename M::Scalar>(values[at++]);
      } else {
        m(i, k) = static_cast<typename M::Scalar>(to_number(values[at++]));
      }
    }
  }
  return m;
}

json strings(const std::vector<std::string>& lines) { return lines; }

std::vector<std::string> to_strings(const json& j) { return j.get<std::vector<std::string>>(); }

// Every optional statistic is written as null or a number, and the enum is written as its integer
// value. site is null when the component has no site.
json component(const results::Component& c) {
  return {{"occasion", c.occasion},
          {"site", c.site ? json(*c.site) : json(nullptr)},
          {"statistic", number(c.statistic)},
          {"df", number(c.df)},
          {"p", number(c.p)},
          {"method", static_cast<int>(c.method)},
          {"signed", optional_number(c.signed_statistic)},
          {"lor", optional_number(c.lor)},
          {"g2", optional_number(c.g2)},
          {"p_g2", optional_number(c.p_g2)},
          {"se_lor", optional_number(c.se_lor)},
          {"low", optional_number(c.low)},
          {"p_cochran", optional_number(c.p_cochran)},
          {"note", c.note},
          {"observed", matrix(c.observed)},
          {"expected", matrix(c.expected)},
          {"row_labels", strings(c.row_labels)},
          {"column_labels", strings(c.column_labels)}};
}

results::Component to_component(const json& j) {
  results::Component c;
  // j.at throws on a missing key, so a session missing any of these fields fails as damaged
  // instead of loading with defaults.
  c.occasion = j.at("occasion").get<int>();
  if (!j.at("site").is_null()) {
    c.site = j.at("site").get<int>();
  }
  c.statistic = to_number(j.at("statistic"));
  c.df = to_number(j.at("df"));
  c.p = to_number(j.at("p"));
  const int method = j.at("method").get<int>();
  // The integer is checked to lie between 0 and the value of NotComputable before it is cast, so a
  // hand-edited number is refused rather than turned into an enum value the rest of the program
  // may not handle.
  if (method < 0 || method > static_cast<int>(results::Method::NotComputable)) {
    throw std::runtime_error("a component has an unknown method");
  }
  c.method = static_cast<results::Method>(method);
  c.signed_statistic = to_optional(j.at("signed"));
  c.lor = to_optional(j.at("lor"));
  c.g2 = to_optional(j.at("g2"));
  c.p_g2 = to_optional(j.at("p_g2"));
  c.se_lor = to_optional(j.at("se_lor"));
  c.low = to_optional(j.at("low"));
  c.p_cochran = to_optional(j.at("p_cochran"));
  c.note = j.at("note").get<std::string>();
  c.observed = to_matrix<Mat>(j.at("observed"));
  c.expected = to_matrix<Mat>(j.at("expected"));
  c.row_labels = to_strings(j.at("row_labels"));
  c.column_labels = to_strings(j.at("column_labels"));
  return c;
}

json statistic(const results::Statistic& s) {
  return {{"name", s.name},   {"label", s.label},   {"value", number(s.value)}, {"df", number(s.df)},
          {"p", number(s.p)}, {"p_kind", s.p_kind}, {"reading", s.reading}};
}

results::Statistic to_statistic(const json& j) {
  results::Statistic s;
  s.name = j.at("name").get<std::string>();
  s.label = j.at("label").get<std::string>();
  s.value = to_number(j.at("value"));
  s.df = to_number(j.at("df"));
  s.p = to_number(j.at("p"));
  s.p_kind = j.at("p_kind").get<std::string>();
  s.reading = j.at("reading").get<std::string>();
  return s;
}

json fit(const results::Fit& f) {
  return {{"model", f.model},        {"deviance", number(f.deviance)}, {"parameters", f.parameters},
          {"rank", number(f.rank)},  {"iterations", f.iterations},     {"stop_reason", f.stop_reason},
          {"converged", f.converged}};
}

results::Fit to_fit(const json& j) {
  results::Fit f;
  f.model = j.at("model").get<std::string>();
  f.deviance = to_number(j.at("deviance"));
  f.parameters = j.at("parameters").get<int>();
  f.rank = to_number(j.at("rank"));
  f.iterations = j.at("iterations").get<int>();
  f.stop_reason = j.at("stop_reason").get<std::string>();
  f.converged = j.at("converged").get<bool>();
  return f;
}

// A missing reading is written as null, and to_reading returns nullopt for it.
json reading(const std::optional<results::Reading>& r) {
  if (!r) {
    return nullptr;
  }
  return {{"code", static_cast<int>(r->code)},   {"c_hat", number(r->c_hat)},
          {"c_hat_df", number(r->c_hat_df)},     {"c_hat_used", number(r->c_hat_used)},
          {"c_hat_model", number(r->c_hat_model)}, {"model", r->model},
          {"text", r->text}};
}

std::optional<results::Reading> to_reading(const json& j) {
  if (j.is_null()) {
    return std::nullopt;
  }
  results::Reading r;
  const int code = j.at("code").get<int>();
  // Same guard as for a component's method: codes from 0 to the value of LowPower are accepted,
  // and anything else is refused before the cast.
  if (code < 0 || code > static_cast<int>(results::Code::LowPower)) {
    throw std::runtime_error("a reading has an unknown code");
  }
  r.code = static_cast<results::Code>(code);
  r.c_hat = to_number(j.at("c_hat"));
  r.c_hat_df = to_number(j.at("c_hat_df"));
  r.c_hat_used = to_number(j.at("c_hat_used"));
  r.c_hat_model = to_number(j.at("c_hat_model"));
  r.model = j.at("model").get<std::string>();
  r.text = j.at("text").get<std::string>();
  return r;
}

// Each list of the test is written as a JSON array in its own order. releases is an array of
// arrays, one inner array per site, and each double goes through number().
json test_result(const results::TestResult& t) {
  json components = json::array();
  for (const auto& c : t.components) {
    components.push_back(component(c));
  }
  json statistics = json::array();
  for (const auto& s : t.statistics) {
    statistics.push_back(statistic(s));
  }
  json fits = json::array();
  for (const auto& f : t.fits) {
    fits.push_back(fit(f));
  }
  json marray = json::array();
  for (const auto& m : t.marray) {
    marray.push_back(matrix(m));
  }
  json replicates = json::array();
  for (double r : t.replicates) {
    replicates.push_back(number(r));
  }
  json releases = json::array();
  for (const auto& site : t.releases) {
    json values = json::array();
    for (double r : site) {
      values.push_back(number(r));
    }
    releases.push_back(std::move(values));
  }
  return {{"test", t.test},
          {"group", t.group},
          {"group_name", t.group_name},
          {"groups", t.groups},
          {"all_groups", t.all_groups},
          {"reading", reading(t.reading)},
          {"components", std::move(components)},
          {"statistics", std::move(statistics)},
          {"fits", std::move(fits)},
          {"marray", std::move(marray)},
          {"replicates", std::move(replicates)},
          {"releases", std::move(releases)}};
}

// Lists are rebuilt by appending in file order, so the order of components, statistics, fits and
// matrices survives the round trip. An empty JSON array gives an empty list.
results::TestResult to_test_result(const json& j) {
  results::TestResult t;
  t.test = j.at("test").get<std::string>();
  t.group = j.at("group").get<int>();
  t.group_name = j.at("group_name").get<std::string>();
  t.groups = j.at("groups").get<std::vector<int>>();
  t.all_groups = j.at("all_groups").get<bool>();
  t.reading = to_reading(j.at("reading"));
  for (const auto& c : j.at("components")) {
    t.components.push_back(to_component(c));
  }
  for (const auto& s : j.at("statistics")) {
    t.statistics.push_back(to_statistic(s));
  }
  for (const auto& f : j.at("fits")) {
    t.fits.push_back(to_fit(f));
  }
  for (const auto& m : j.at("marray")) {
    t.marray.push_back(to_matrix<Mat>(m));
  }
  for (const auto& r : j.at("replicates")) {
    t.replicates.push_back(to_number(r));
  }
  for (const auto& site : j.at("releases")) {
    std::vector<double> values;
    for (const auto& r : site) {
      values.push_back(to_number(r));
    }
    t.releases.push_back(std::move(values));
  }
  return t;
}

// The listing and details text lines are saved along with the structured tests.
json command_result(const results::CommandResult& r) {
  json tests = json::array();
  for (const auto& t : r.tests) {
    tests.push_back(test_result(t));
  }
  return {{"command", r.command},         {"title", r.title},
          {"data_file", r.data_file},     {"time", r.time},
          {"tests", std::move(tests)},    {"listing", strings(r.listing)},
          {"details", strings(r.details)}};
}

results::CommandResult to_command_result(const json& j) {
  results::CommandResult r;
  r.command = j.at("command").get<std::string>();
  r.title = j.at("title").get<std::string>();
  r.data_file = j.at("data_file").get<std::string>();
  r.time = j.at("time").get<std::string>();
  for (const auto& t : j.at("tests")) {
    r.tests.push_back(to_test_result(t));
  }
  r.listing = to_strings(j.at("listing"));
  r.details = to_strings(j.at("details"));
  return r;
}

// A command as a saved session keeps it: by its code.
Command stored_command(const json& code) {
  const std::optional<Command> command = command_of_code(code.get<int>());
  if (!command) {
    throw std::runtime_error("a command has an unknown code");
  }
  return *command;
}

// Every field of RecordedCommand is saved, including the failure flags that session_script reads
// through came_to_nothing().
json recorded(const RecordedCommand& c) {
  return {{"code", code_of(c.command)},
          {"group_entry", c.group_entry},
          {"group_entries", c.group_entries},
          {"device", static_cast<int>(c.device)},
          {"answers", strings(c.answers)},
          {"cancelled", c.cancelled},
          {"declined", c.declined},
          {"stopped", c.stopped},
          {"summary_shown", c.summary_shown},
          {"shown", c.shown}};
}

RecordedCommand to_recorded(const json& j) {
  RecordedCommand c;
  c.command = stored_command(j.at("code"));
  c.group_entry = j.at("group_entry").get<int>();
  c.group_entries = j.at("group_entries").get<int>();
  const int device = j.at("device").get<int>();
  // Only device values 1 to 3 are accepted before the cast; 0 and anything above 3 are refused.
  if (device < 1 || device > 3) {
    throw std::runtime_error("a command has an unknown OUTPUT device");
  }
  c.device = static_cast<OutputDevice>(device);
  c.answers = to_strings(j.at("answers"));
  c.cancelled = j.at("cancelled").get<bool>();
  c.declined = j.at("declined").get<bool>();
  c.stopped = j.at("stopped").get<bool>();
  c.summary_shown = j.at("summary_shown").get<bool>();
  c.shown = j.at("shown").get<bool>();
  return c;
}

// X is written through the integer path of matrix(), and so is effX if its scalar is integral.
// Their cells then read back exactly or not at all.
json data_set(const data::HistorySet& d) {
  return {{"name", d.name},        {"kind_file", d.kind_file},         {"nsite", d.nsite},
          {"group", d.group},      {"state_letters", d.state_letters}, {"X", matrix(d.X)},
          {"effX", matrix(d.effX)},   {"group_names", d.group_names}};
}

data::HistorySet to_data_set(const json& j) {
  data::HistorySet d;
  d.name = j.at("name").get<std::string>();
  d.kind_file = j.at("kind_file").get<std::string>();
  d.nsite = j.at("nsite").get<int>();
  d.group = j.at("group").get<int>();
  d.state_letters = j.at("state_letters").get<std::string>();
  d.X = to_matrix<HistoryMatrix>(j.at("X"));
  d.effX = to_matrix<CountMatrix>(j.at("effX"));
  d.group_names = j.at("group_names").get<std::vector<std::string>>();
  // Each row of X is paired with the row of effX at the same index, so a file where the two have
  // different row counts is refused.
  if (d.X.rows() != d.effX.rows()) {
    throw std::runtime_error("the histories and their counts have different numbers of rows");
  }
  // Taken as saved; only group names that do not fit the groups go, as after any change.
  data::settle(d, data::Change::SameSites);
  return d;
}

}  // namespace

// Each entry's result is null when the entry has none. dump(1) indents by one space, and a newline
// ends the text.
std::string write_session(const SessionFile& s) {
  json entries = json::array();
  for (const auto& e : s.entries) {
    json entry = {{"title", e.title},
                  {"data_file", e.data_file},
                  {"time", e.time},
                  {"history", e.history},
                  {"listing", strings(e.listing)}};
    entry["result"] = e.result ? command_result(*e.result) : json(nullptr);
    entries.push_back(std::move(entry));
  }
  json commands = json::array();
  for (const auto& c : s.commands) {
    commands.push_back(recorded(c));
  }
  json doc = {{"format", k_session_format},    {"version", k_session_version},
              {"program", s.program},          {"loaded", s.loaded},
              {"maindir", s.maindir},          {"logbook", strings(s.logbook)},
              {"summary", strings(s.summary)}, {"commands", std::move(commands)},
              {"entries", std::move(entries)}};
  // data is written as null when nothing is loaded, and read_session then never reads it. source
  // is likewise null when there is none.
  doc["data"] = s.loaded ? data_set(s.data) : json(nullptr);
  if (s.source) {
    doc["source"] = {{"path", s.source->path},
                     {"checksum", s.source->checksum},
                     {"answers", strings(s.source->answers)},
                     {"code", code_of(s.source->command)}};
  } else {
    doc["source"] = nullptr;
  }
  return doc.dump(1) + "\n";
}

Expected<SessionFile> read_session(const std::string& text) {
  // Passing false for allow_exceptions makes a parse error return a discarded value instead of
  // throwing.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    return Error{" This file is not a TALLIX session: it is not a JSON document."};
  }
  // contains() is checked before operator[] because doc is const, and reading a missing key
  // through const operator[] is not allowed.
  if (!doc.contains("format") || doc["format"] != k_session_format) {
    return Error{" This file is not a TALLIX session."};
  }
  // Any integer version up to k_session_version is accepted. A version that is not an integer is
  // reported as a later one.
  if (!doc.contains("version") || !doc["version"].is_number_integer() ||
      doc["version"].get<int>() > k_session_version) {
    return Error{" This session was saved by a later version of TALLIX."};
  }
  // Every field read below may throw: at() on a missing key, get() on a wrong type, and the
  // helpers' runtime_error. Any of these ends the read with one "damaged" error, and no partly
  // filled SessionFile is returned.
  try {
    SessionFile s;
    s.program = doc.at("program").get<std::string>();
    s.loaded = doc.at("loaded").get<bool>();
    s.maindir = doc.at("maindir").get<std::string>();
    s.logbook = to_strings(doc.at("logbook"));
    s.summary = to_strings(doc.at("summary"));
    if (s.loaded) {
      s.data = to_data_set(doc.at("data"));
    }
    if (!doc.at("source").is_null()) {
      const json& src = doc.at("source");
      // The fields are passed in SessionSource's member order (path, checksum, answers, command)
      // to match write_session.
      s.source = SessionSource{src.at("path").get<std::string>(), src.at("checksum").get<std::uint64_t>(),
                               to_strings(src.at("answers")), stored_command(src.at("code"))};
    }
    for (const auto& c : doc.at("commands")) {
      s.commands.push_back(to_recorded(c));
    }
    for (const auto& e : doc.at("entries")) {
      SessionEntryRecord entry;
      entry.title = e.at("title").get<std::string>();
      entry.data_file = e.at("data_file").get<std::string>();
      entry.time = e.at("time").get<std::string>();
      entry.history = e.at("history").get<bool>();
      entry.listing = to_strings(e.at("listing"));
      if (!e.at("result").is_null()) {
        entry.result = to_command_result(e.at("result"));
      }
      s.entries.push_back(std::move(entry));
    }
    return s;
  } catch (const std::exception& e) {
    return Error{std::string(" This session file is damaged: ") + e.what()};
  }
}

// Returns nullopt when the file cannot be opened. Otherwise each byte is XORed into the hash and
// then the hash is multiplied, with unsigned arithmetic wrapping modulo 2^64. The result therefore
// depends on both the bytes and their order.
std::optional<std::uint64_t> file_checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::uint64_t hash = 14695981039346656037ULL;
  char buffer[1 << 16];
  // A short last read sets failbit but leaves gcount above zero, so its bytes are still hashed
  // before the break. A 70000-byte file hashes 65536 bytes and then 4464 more. An empty file never
  // enters the loop and returns the starting value.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 1099511628211ULL;
    }
    if (!in) {
      break;
    }
  }
  return hash;
}

}  // namespace tallix::app
