// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/capture_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "data/history_set.hpp"
#include "data/text_scan.hpp"

namespace tallix::data {

using detail::is_blank;
using detail::shown;

namespace {

// Prefix of every error tied to a file line; the line numbers come from the LineWalker, not from
// row indexes.
std::string on_line(Index line) { return " Error on the line :" + std::to_string(line) + ", "; }

// ASCII-only lowering, so column names and keywords match regardless of the process locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// An empty choice or "-" means the column is not used; guess_column() answers "-" when it finds
// nothing, so its answer can be passed on as it is.
bool none(const std::string& column) { return column.empty() || column == "-"; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && is_blank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// The separator of a table, from its header line.
char separator_of(std::string_view header) {
  // The first separator found in this order wins: a header holding both ';' and ',' splits on
  // semicolons, and one with none of them splits on runs of blanks.
  if (header.find('\t') != std::string_view::npos) {
    return '\t';
  }
  if (header.find(';') != std::string_view::npos) {
    return ';';
  }
  if (header.find(',') != std::string_view::npos) {
    return ',';
  }
  return ' ';
}

std::string separator_name(char c) {
  switch (c) {
    case '\t':
      return "tabs";
    case ';':
      return "semicolons";
    case ',':
      return "commas";
    default:
      return "blanks";
  }
}

// The fields of one line; nothing when a quote is not closed on it.
std::optional<std::vector<std::string>> split_fields(std::string_view line, char sep) {
  // With blanks as separator a run of blanks is one separator and the line ends are trimmed; with
  // any other separator each separator ends a field, so "a,,b" gives three fields, the middle one
  // empty.
  std::vector<std::string> fields;
  std::size_t i = 0;
  const bool blanks = sep == ' ';
  if (blanks) {
    line = trim(line);
  }
  while (true) {
    std::string field;
    if (blanks) {
      while (i < line.size() && is_blank(line[i])) {
        ++i;
      }
    } else {
      // Only spaces and CR are skipped before a field here, since a tab may itself be the
      // separator.
      while (i < line.size() && (line[i] == ' ' || line[i] == '\r')) {
        ++i;
      }
    }
    // Inside quotes a doubled quote stands for one: "a ""b""" gives the field a "b", and
    // separators inside the quotes are kept as text.
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        field += line[i++];
      }
      // An unclosed quote rejects the whole line, which parse_text_table reports with its line
      // number.
      if (!closed) {
        return std::nullopt;
      }
      // Up to the separator: blanks after the closing quote are passed over.
      while (i < line.size() && (blanks ? !is_blank(line[i]) : line[i] != sep)) {
        ++i;
      }
    } else {
      const std::size_t start = i;
      while (i < line.size() && (blanks ? !is_blank(line[i]) : line[i] != sep)) {
        ++i;
      }
      // Unquoted fields are trimmed; quoted ones keep their inner blanks.
      field = std::string(trim(line.substr(start, i - start)));
    }
    fields.push_back(std::move(field));
    // For a non-blank separator a trailing separator still yields a final empty field: "a,b,"
    // gives three fields.
    if (i >= line.size()) {
      break;
    }
    ++i;  // the separator
    if (blanks) {
      while (i < line.size() && is_blank(line[i])) {
        ++i;
      }
      // Trailing blanks after the last field add no empty field.
      if (i >= line.size()) {
        break;
      }
    }
  }
  return fields;
}

std::string plural(Index n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Column index or a refusal naming the column.
Expected<Index> column(const TextTable& table, const std::string& name, const std::string& what) {
  // The list of columns in the refusal leaves out unnamed columns, such as inserted row names.
  const Index c = find_column(table, name);
  if (c < 0) {
    std::string names;
    for (const auto& h : table.header) {
      if (!h.empty()) {
        names += (names.empty() ? "" : ", ") + h;
      }
    }
    return Error{" The table has no column '" + name + "' (" + what + "); its columns are: " + names};
  }
  return c;
}

// A whole number read from a field, if it is one.
std::optional<std::int64_t> whole(std::string_view field) {
  // Goes through parse_integer, so a field counts as whole only when its status is ok; blanks
  // around it are removed first.
  const auto v = detail::parse_integer(trim(field));
  if (v.status != detail::NumberStatus::ok) {
    return std::nullopt;
  }
  return v.value;
}

// Group numbers of a group column: whole numbers in increasing order (no names),
// otherwise the values in the order they first occur, each naming its group.
struct Groups {
  // Keys are the field text as written, so every row value of the group column has an entry.
  std::map<std::string, Index> index;  // value -> 0-based group
  std::vector<std::string> names;      // empty for numbered groups
  // At least 1, so a table without a group column still has one group holding every history.
  Index count = 1;
};

// Example: values "3", "1", "3", "2" are all whole, so they sort to groups 1, 2, 3 at indexes 0,
// 1, 2; values "m", "f" keep first occurrence, m = 1 and f = 2, and become names.
Groups groups_of(const TextTable& table, std::optional<Index> col) {
  Groups g;
  if (!col) {
    return g;
  }
  const auto c = static_cast<std::size_t>(*col);
  bool numbers = true;
  std::vector<std::string> order;
  std::set<std::string> seen;
  for (const auto& row : table.rows) {
    if (seen.insert(row[c]).second) {
      order.push_back(row[c]);
      // The table counts as numbered only if every distinct value is a whole number.
      numbers = numbers && whole(row[c]).has_value();
    }
  }
  if (numbers) {
    std::sort(order.begin(), order.end(),
              [](const std::string& a, const std::string& b) { return *whole(a) < *whole(b); });
  } else {
    g.names = order;
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    g.index[order[k]] = static_cast<Index>(k);
  }
  g.count = std::max<Index>(1, static_cast<Index>(order.size()));
  return g;
}

std::string groups_note(const Groups& g, const std::string& column) {
  std::string out = " " + plural(g.count, "group", "groups") + " from the column '" + column + "':";
  Index k = 0;
  for (const auto& name : g.names) {
    out += (k == 0 ? " " : ", ") + std::to_string(k + 1) + " = " + name;
    ++k;
  }
  // Numbered groups list their values by index, e.g. values 2 and 5 give " 2 groups from the
  // column 'x': 1 = 2, 2 = 5".
  if (g.names.empty()) {
    std::vector<std::pair<Index, std::string>> by_index;
    for (const auto& [value, index] : g.index) {
      by_index.emplace_back(index, value);
    }
    std::sort(by_index.begin(), by_index.end());
    for (const auto& [index, value] : by_index) {
      out += (index == 0 ? " " : ", ") + std::to_string(index + 1) + " = " + value;
    }
  }
  return out;
}

// Days since 1970-01-01 of a date written YYYY-MM-DD or YYYY/MM/DD; nothing otherwise.
std::optional<std::int64_t> date_days(std::string_view s) {
  s = trim(s);
  // Eight characters is the shortest accepted form, e.g. "1981-6-1".
  if (s.size() < 8) {
    return std::nullopt;
  }
  const std::size_t a = s.find_first_of("-/");
  // The year must be exactly the four characters before the first '-' or '/'.
  if (a != 4) {
    return std::nullopt;
  }
  // The second separator must be the same character as the first, so "1981-06/01" is refused.
  const std::size_t b = s.find(s[a], a + 1);
  if (b == std::string_view::npos) {
    return std::nullopt;
  }
  const auto y = whole(s.substr(0, a));
  const auto m = whole(s.substr(a + 1, b - a - 1));
  const auto d = whole(s.substr(b + 1));
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) {
    return std::nullopt;
  }
  // February is allowed 29 days here and the leap rule below refuses the 29th in common years.
  static constexpr std::array<int, 12> month_days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  if (*d > month_days[static_cast<std::size_t>(*m - 1)] || (*m == 2 && *d == 29 && !leap)) {
    return std::nullopt;
  }
  // Days from civil (proleptic Gregorian).
  const std::int64_t yy = *y - (*m <= 2 ? 1 : 0);
  // Floor division, so years before 0 fall into the right 400-year cycle of 146097 days.
  const std::int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  const std::int64_t yoe = yy - era * 400;
  const std::int64_t mp = (*m + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + *d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1970-01-01: yy = 1969, era = 4, yoe = 369, mp = 10, doy = 306, doe = 135080, and 4
  // * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// How dates become occasions.
struct OccasionDates {
  // Each date starts an occasion that lasts until the next date.
  std::vector<std::int64_t> starts;  // a list of dates, increasing
  std::int64_t first = 0;            // or a first date and an interval in days
  std::int64_t interval = 0;

  // 1-based occasion of a date, 0 when no occasion covers it.
  Index occasion(std::int64_t day) const {
    // The interval form has no last occasion: with first = 100 and interval = 365, days 100 to 464
    // are occasion 1 and day 465 is occasion 2.
    if (interval > 0) {
      return day < first ? 0 : static_cast<Index>((day - first) / interval) + 1;
    }
    if (day < starts.front()) {
      return 0;
    }
    // upper_bound gives the number of starts at or before the day, which is the 1-based occasion.
    const auto it = std::upper_bound(starts.begin(), starts.end(), day);
    const auto k = static_cast<Index>(it - starts.begin());  // starts[k - 1] <= day
    if (k == static_cast<Index>(starts.size())) {
      // The last occasion lasts as long as the one before it (a day when it is alone).
      const std::int64_t length = starts.size() > 1 ? starts.back() - starts[starts.size() - 2] : 1;
      return day < starts.back() + length ? k : 0;
    }
    return k;
  }
};

Expected<OccasionDates> occasion_dates(const std::string& text) {
  std::vector<std::string_view> words;
  std::string_view rest = text;
  // The text is split into words with detail::take_token before either form is recognised.
  for (auto w = detail::take_token(rest); !w.empty(); w = detail::take_token(rest)) {
    words.push_back(w);
  }
  OccasionDates out;
  const std::string form =
      " Give the occasions as their dates (1981-06-01 1982-06-01 ...) or as the first date and an interval "
      "(1981-06-01 every 365 days)";
  // The interval form is exactly four words, with "every" and "days" matched regardless of case;
  // anything else is read as a list of dates.
  if (words.size() == 4 && same_name(words[1], "every") && same_name(words[3], "days")) {
    const auto first = date_days(words[0]);
    const auto step = whole(words[2]);
    // An interval must be at least one day, otherwise every date would map to the same occasion or
    // divide by zero.
    if (!first || !step || *step < 1) {
      return Error{form + ": '" + text + "' is neither"};
    }
    out.first = *first;
    out.interval = *step;
    return out;
  }
  for (auto w : words) {
    const auto d = date_days(w);
    if (!d) {
      return Error{form + ": '" + shown(w) + "' is not a date written YYYY-MM-DD"};
    }
    // Dates must strictly increase, which keeps starts sorted for upper_bound in occasion().
    if (!out.starts.empty() && *d <= out.starts.back()) {
      return Error{form + ": the dates must increase, and '" + shown(w) + "' does not"};
    }
    out.starts.push_back(*d);
  }
  // Empty text yields only the expected form, ended by a period.
  if (out.starts.empty()) {
    return Error{form + "."};
  }
  return out;
}

// Lists line numbers as "3", "3 and 7" or "3, 5 and 7".
std::string rows_named(const std::vector<Index>& lines) {
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    out += (k == 0 ? "" : k + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[k]);
  }
  return out;
}

}  // namespace

// The first non-blank line is the header and fixes the separator for the whole table; every later
// non-blank line is a row, recorded with its file line for messages.
Expected<TextTable> parse_text_table(std::string_view text) {
  detail::LineWalker lines(text);
  TextTable table;
  char sep = 0;
  while (!lines.done()) {
    const std::string_view line = lines.next();
    const Index no = lines.line_number();
    // Polls the stop flag every k_lines_between_polls lines, so that cancelling a large file does
    // not wait for the whole read.
    if (no % detail::k_lines_between_polls == 0) {
      throw_if_stop_requested();
    }
    // Blank lines are skipped anywhere, including before the header, so they never count as rows.
    if (trim(line).empty()) {
      continue;
    }
    if (sep == 0) {
      sep = separator_of(line);
    }
    auto fields = split_fields(line, sep);
    if (!fields) {
      return Error{on_line(no) + "a quote (\") is opened and never closed"};
    }
    if (table.header.empty()) {
      table.header = std::move(*fields);
      table.separator = separator_name(sep);
      continue;
    }
    table.rows.push_back(std::move(*fields));
    table.line_of_row.push_back(no);
  }
  // A header alone, or no lines at all, is refused as empty.
  if (table.header.empty() || table.rows.empty()) {
    return Error{" FILE is empty"};
  }
  const std::size_t width = table.header.size();
  // R's write.table writes row names without a name in the header.
  if (std::all_of(table.rows.begin(), table.rows.end(), [&](const auto& r) { return r.size() == width + 1; })) {
    table.header.insert(table.header.begin(), std::string());
  }
  // After that adjustment each row must have exactly the header's width, and the first mismatch is
  // reported with its line.
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (table.rows[i].size() != table.header.size()) {
      return Error{on_line(table.line_of_row[i]) + plural(static_cast<Index>(table.rows[i].size()), "field", "fields") +
                   " where the header has " + std::to_string(table.header.size()) + " (separated by " +
                   table.separator + ")"};
    }
  }
  return table;
}

Expected<TextTable> read_text_table(const std::filesystem::path& path) {
  return detail::read_decoded_file(path, parse_text_table);
}

// Matching ignores ASCII case, and the first matching column wins when names repeat.
Index find_column(const TextTable& table, std::string_view name) {
  if (name.empty()) {
    return -1;
  }
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    if (same_name(table.header[k], name)) {
      return static_cast<Index>(k);
    }
  }
  return -1;
}

// Tries the candidate names in order and returns the header's own spelling, or "-" (no column)
// when none is present.
std::string guess_column(const TextTable& table, const std::vector<std::string_view>& names) {
  for (auto name : names) {
    const Index c = find_column(table, name);
    if (c >= 0) {
      return table.header[static_cast<std::size_t>(c)];
    }
  }
  return "-";
}

// Reads one capture history string a row: digits give site numbers, capital letters are sites
// named by letter, '.' is an unsampled occasion read as not caught; the optional count and group
// columns fill effX.
Expected<ImportedData> import_histories(const TextTable& table, const HistoryColumns& columns) {
  auto ch = column(table, columns.history, "the capture histories");
  if (!ch) {
    return Error{ch.error()};
  }
  std::optional<Index> count_col, group_col;
  if (!none(columns.count)) {
    auto c = column(table, columns.count, "the counts");
    if (!c) {
      return Error{c.error()};
    }
    count_col = *c;
  }
  if (!none(columns.group)) {
    auto c = column(table, columns.group, "the groups");
    if (!c) {
      return Error{c.error()};
    }
    group_col = *c;
  }
  const auto h = static_cast<std::size_t>(*ch);
  const auto n = static_cast<Index>(table.rows.size());
  // The number of occasions comes from the first row, and every later history must have that
  // length.
  const auto K = static_cast<Index>(table.rows[0][h].size());
  if (K == 0 || K > k_max_occasions) {
    return Error{on_line(table.line_of_row[0]) + "'" + shown(table.rows[0][h]) + "' is not a capture history"};
  }
  const Groups groups = groups_of(table, group_col);
  ImportedData out;
  // X is left uninitialised; each entry is written in the loop below or the import returns early.
  out.X.resize(n, K);
  out.effX = CountMatrix::Zero(n, groups.count);
  // One bit per capital letter; 26 bits fit in 32.
  std::uint32_t letters_seen = 0;
  Index number_line = 0, letter_line = 0, unsampled = 0;
  for (Index i = 0; i < n; ++i) {
    const auto& row = table.rows[static_cast<std::size_t>(i)];
    const Index line = table.line_of_row[static_cast<std::size_t>(i)];
    const std::string& history = row[h];
    if (static_cast<Index>(history.size()) != K) {
      return Error{on_line(line) + "the history '" + shown(history) + "' has " + std::to_string(history.size()) +
                   " occasions where the first has " + std::to_string(K) +
                   " (a history column saved as numbers loses its leading zeros: save it as text)"};
    }
    for (Index t = 0; t < K; ++t) {
      const char c = history[static_cast<std::size_t>(t)];
      if (c >= '0' && c <= '9') {
        out.X(i, t) = c - '0';
        // Remembers the first line with a nonzero digit: '0' can appear alongside letters, but
        // digits 1-9 cannot.
        if (c != '0' && number_line == 0) {
          number_line = line;
        }
      } else if (c >= 'A' && c <= 'Z') {
        // Letters are stored as 100 plus their position so they stay apart from digit sites 0-9
        // until they are renumbered after the loop.
        out.X(i, t) = 100 + (c - 'A');
        letters_seen |= 1u << (c - 'A');
        if (letter_line == 0) {
          letter_line = line;
        }
      } else if (c == '.') {
        out.X(i, t) = 0;
        ++unsampled;
      } else {
        return Error{on_line(line) + "'" + shown(std::string(1, c)) +
                     "' in the history is not a digit, a capital letter or '.'"};
      }
    }
    // Checked after each row, so the refusal names the later of the two first lines, the one where
    // the mix becomes visible.
    if (number_line > 0 && letter_line > 0) {
      return Error{on_line(std::max(number_line, letter_line)) +
                   "letters and site numbers 1-9 in the histories: a table writes its states either as digits or as "
                   "letters"};
    }
    double count = 1;
    if (count_col) {
      const std::string& field = row[static_cast<std::size_t>(*count_col)];
      const auto v = whole(field);
      // Counts beyond 2^53 in magnitude are refused because the double below would not hold them
      // exactly; negative counts are accepted.
      if (!v || std::abs(static_cast<double>(*v)) > 9007199254740992.0) {
        return Error{on_line(line) + "the count '" + shown(field) + "' is not a whole number"};
      }
      count = static_cast<double>(*v);
    }
    // Always found, since groups_of() indexed every value of the group column.
    const Index j = group_col ? groups.index.at(row[static_cast<std::size_t>(*group_col)]) : 0;
    // Each history puts its count in one group column; the other groups of that row stay zero.
    out.effX(i, j) = count;
  }
  // Only letters actually used become sites, numbered in alphabetical order: if B, D and F appear,
  // B = 1, D = 2, F = 3 and letters is "BDF".
  if (letters_seen != 0) {
    std::array<std::int32_t, 26> site{};
    for (int k = 0; k < 26; ++k) {
      if ((letters_seen >> k) & 1u) {
        out.letters += static_cast<char>('A' + k);
        site[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(out.letters.size());
      }
    }
    for (auto& x : out.X.reshaped()) {
      if (x >= 100) {
        x = site[static_cast<std::size_t>(x - 100)];
      }
    }
  }
  out.group_names = groups.names;
  out.notes.push_back(" Read as a table separated by " + table.separator + ": " + plural(n, "history", "histories") +
                      " of " + plural(K, "occasion", "occasions") + " from the column '" + table.header[h] + "'" +
                      (count_col ? ", counts from '" + table.header[static_cast<std::size_t>(*count_col)] + "'"
                                 : ", one animal a row") +
                      ".");
  if (group_col) {
    out.notes.push_back(groups_note(groups, table.header[static_cast<std::size_t>(*group_col)]));
  }
  std::string unused;
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    const auto c = static_cast<Index>(k);
    // value_or(-1) never equals a column index, so an absent count or group column excludes
    // nothing; unnamed row-name columns are skipped too.
    if (!table.header[k].empty() && c != *ch && c != count_col.value_or(-1) && c != group_col.value_or(-1)) {
      unused += (unused.empty() ? "" : ", ") + table.header[k];
    }
  }
  if (!unused.empty()) {
    out.notes.push_back(" Not read (individual covariates, which the tests do not use): " + unused + ".");
  }
  if (unsampled > 0) {
    out.notes.push_back(
        " " + std::to_string(unsampled) +
        (unsampled == 1 ? " entry '.' (occasion not sampled) was" : " entries '.' (occasion not sampled) were") +
        " read as not seen: the tests assume that every occasion was sampled");
  }
  return out;
}

// Builds one history per animal from one capture a row: the occasion is a number or a date mapped
// through the stated occasions, the site a number or a name, and the group must agree across an
// animal's rows.
Expected<ImportedData> import_records(const TextTable& table, const RecordColumns& columns) {
  auto animal = column(table, columns.animal, "the animals");
  if (!animal) {
    return Error{animal.error()};
  }
  auto occ = column(table, columns.occasion, "the occasions");
  if (!occ) {
    return Error{occ.error()};
  }
  std::optional<Index> site_col, group_col;
  if (!none(columns.site)) {
    auto c = column(table, columns.site, "the sites");
    if (!c) {
      return Error{c.error()};
    }
    site_col = *c;
  }
  if (!none(columns.group)) {
    auto c = column(table, columns.group, "the groups");
    if (!c) {
      return Error{c.error()};
    }
    group_col = *c;
  }
  const auto a = static_cast<std::size_t>(*animal);
  const auto o = static_cast<std::size_t>(*occ);
  const auto n = table.rows.size();

  // Occasions: numbers, or dates with the occasions stated.
  std::optional<OccasionDates> dates;
  if (!none(columns.occasions)) {
    auto d = occasion_dates(columns.occasions);
    if (!d) {
      return Error{d.error()};
    }
    dates = std::move(*d);
  }
  std::vector<Index> occasion(n);
  // With a list of dates K is the number of dates, even when the last occasions have no capture;
  // otherwise K grows to the largest occasion seen.
  Index K = dates && dates->interval == 0 ? static_cast<Index>(dates->starts.size()) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& field = table.rows[i][o];
    const Index line = table.line_of_row[i];
    if (!dates) {
      const auto v = whole(field);
      if (!v || *v < 1 || *v > k_max_occasions) {
        // A date given as an occasion with no occasions stated gets a hint on how to state them
        // instead of a plain refusal.
        if (date_days(field)) {
          return Error{on_line(line) + "the occasion '" + shown(field) +
                       "' is a date: give the dates of the occasions (1981-06-01 1982-06-01 ...) or the first date "
                       "and an interval (1981-06-01 every 365 days)"};
        }
        return Error{on_line(line) + "the occasion '" + shown(field) + "' is not a whole number from 1"};
      }
      occasion[i] = static_cast<Index>(*v);
      K = std::max(K, occasion[i]);
      continue;
    }
    const auto day = date_days(field);
    if (!day) {
      return Error{on_line(line) + "the occasion '" + shown(field) + "' is not a date written YYYY-MM-DD"};
    }
    occasion[i] = dates->occasion(*day);
    // Dates before the first occasion map to 0; with an interval, late dates can exceed
    // k_max_occasions; both are refused.
    if (occasion[i] < 1 || occasion[i] > k_max_occasions) {
      return Error{on_line(line) + "the date " + shown(field) + " is outside every occasion"};
    }
    K = std::max(K, occasion[i]);
  }

  // Sites: whole numbers from 1, else names in alphabetical order.
  std::vector<std::int32_t> site(n, 1);
  std::vector<std::string> site_names;
  if (site_col) {
    const auto s = static_cast<std::size_t>(*site_col);
    bool numbers = true;
    std::set<std::string> names;
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = whole(table.rows[i][s]);
      // The column is numbered only if every value is a whole number from 1 to k_max_site; one
      // other value turns every value into a name.
      numbers = numbers && v && *v >= 1 && *v <= k_max_site;
      names.insert(table.rows[i][s]);
    }
    if (!numbers) {
      // Names are numbered from 1 in the byte order of std::set: "north", "south", "east" become
      // east = 1, north = 2, south = 3.
      site_names.assign(names.begin(), names.end());
      if (static_cast<Index>(site_names.size()) > k_max_site) {
        return Error{" The column '" + table.header[s] + "' holds more than " + std::to_string(k_max_site) +
                     " different sites"};
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& field = table.rows[i][s];
      site[i] = numbers ? static_cast<std::int32_t>(*whole(field))
                        : static_cast<std::int32_t>(std::lower_bound(site_names.begin(), site_names.end(), field) -
                                                    site_names.begin() + 1);
    }
  }

  // Animals in the order they first occur.
  std::unordered_map<std::string, Index> index;
  std::vector<std::size_t> first_row;
  for (std::size_t i = 0; i < n; ++i) {
    // emplace keeps the first index of an animal, so history rows follow the order in which
    // animals first appear.
    if (index.emplace(table.rows[i][a], static_cast<Index>(first_row.size())).second) {
      first_row.push_back(i);
    }
  }
  const auto animals = static_cast<Index>(first_row.size());
  const Groups groups = groups_of(table, group_col);
  ImportedData out;
  out.X = HistoryMatrix::Zero(animals, K);
  out.effX = CountMatrix::Zero(animals, groups.count);
  // -1 marks an animal whose group is not yet set.
  std::vector<Index> group_of(static_cast<std::size_t>(animals), -1);
  // The row that put each entry, to name both rows of a conflict.
  std::map<std::pair<Index, Index>, Index> row_of_entry;
  Index duplicates = 0;
  std::vector<Index> duplicate_lines;
  for (std::size_t i = 0; i < n; ++i) {
    const Index r = index.at(table.rows[i][a]);
    const Index t = occasion[i] - 1;
    const Index line = table.line_of_row[i];
    std::int32_t& x = out.X(r, t);
    // A nonzero entry means this animal was already caught at this occasion by an earlier row.
    if (x != 0) {
      const Index other = row_of_entry.at({r, t});
      // Another site at the same occasion is a conflict naming both lines; the same site is a
      // repeated capture, counted and skipped before the group check.
      if (x != site[i]) {
        return Error{" The animal '" + shown(table.rows[i][a]) + "' is caught in two sites at occasion " +
                     std::to_string(t + 1) + ": lines " + rows_named({other, line}) + " of the file"};
      }
      ++duplicates;
      // Only the first five repeated lines are kept for the note, which adds "and more" past them.
      if (duplicate_lines.size() < 5) {
        duplicate_lines.push_back(line);
      }
      continue;
    }
    x = site[i];
    row_of_entry[{r, t}] = line;
    const Index j = group_col ? groups.index.at(table.rows[i][static_cast<std::size_t>(*group_col)]) : 0;
    Index& g = group_of[static_cast<std::size_t>(r)];
    // The group is checked against the one set by the animal's first row, which is never a repeat
    // and so always sets it.
    if (g >= 0 && g != j) {
      return Error{" The animal '" + shown(table.rows[i][a]) + "' is given two groups: lines " +
                   rows_named({table.line_of_row[first_row[static_cast<std::size_t>(r)]], line}) + " of the file"};
    }
    g = j;
  }
  for (Index r = 0; r < animals; ++r) {
    // Each animal counts once, in its one group; every animal has a group here because its first
    // row set it.
    out.effX(r, group_of[static_cast<std::size_t>(r)]) = 1;
  }
  if (!site_names.empty()) {
    // Site names become letters only when every name is a single capital letter, in the same
    // alphabetical order as their numbers.
    const bool letters = std::all_of(site_names.begin(), site_names.end(),
                                     [](const std::string& s) { return s.size() == 1 && s[0] >= 'A' && s[0] <= 'Z'; });
    if (letters) {
      for (const auto& s : site_names) {
        out.letters += s;
      }
    }
  }
  out.group_names = groups.names;
  // Repeated rows are subtracted, so the note counts distinct captures.
  const auto captures = static_cast<Index>(n) - duplicates;
  out.notes.push_back(" Read as capture records separated by " + table.separator + ": " +
                      plural(animals, "animal", "animals") + ", " + plural(captures, "capture", "captures") + " on " +
                      plural(K, "occasion", "occasions") + (dates ? " (from the dates given)" : "") + ".");
  if (duplicates > 0) {
    out.notes.push_back(" " + plural(duplicates, "row repeats", "rows repeat") +
                        " a capture (same animal, same occasion) and counted once: line" +
                        (duplicate_lines.size() == 1 ? " " : "s ") + rows_named(duplicate_lines) +
                        (duplicates > static_cast<Index>(duplicate_lines.size()) ? " and more" : "") + ".");
  }
  if (!site_names.empty()) {
    std::string list;
    for (std::size_t k = 0; k < site_names.size(); ++k) {
      list += (k == 0 ? " " : ", ") + site_names[k] + " = " + std::to_string(k + 1);
    }
    out.notes.push_back(" Sites from the column '" + table.header[static_cast<std::size_t>(*site_col)] + "':" + list);
  }
  if (group_col) {
    out.notes.push_back(groups_note(groups, table.header[static_cast<std::size_t>(*group_col)]));
  }
  return out;
}

}  // namespace tallix::data
