// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/verdane.hpp"

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "common/huge_pages.hpp"
#include "common/stop.hpp"
#include "data/text_scan.hpp"

namespace tallix::data {

using detail::is_blank;
using detail::NumberStatus;
using detail::shown;

namespace {

std::string on_line(Index line) { return " Error on the line :" + std::to_string(line) + ", "; }

// "1 value", "3 values".
std::string counted(Index n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string integer_problem(std::string_view token, NumberStatus status) {
  return "'" + shown(token) + "' " + (status == NumberStatus::out_of_range ? "is too large" : "is not an integer");
}

std::string bad_integer(Index line, std::string_view token, NumberStatus status) {
  return on_line(line) + integer_problem(token, status);
}

Index file_line(const VerdaneTable& t, Index row) {
  // A table built by hand has no line numbers: assume one history per line after the header.
  return row < static_cast<Index>(t.line_of_row.size()) ? t.line_of_row[static_cast<std::size_t>(row)] : row + 4;
}

struct Header {
  Index nh = 0;
  Index nc = 0;
};

// Why line 1 is refused, without the line: the reader and the verifier word it alike.
Expected<Header> parse_header(std::string_view line1) {
  const std::string_view first = detail::take_token(line1);
  const std::string_view second = detail::take_token(line1);
  if (second.empty()) {
    return Error{"the first line must give the number of histories and the number of values per line"};
  }
  const auto nh = detail::parse_integer(first);
  if (nh.status != NumberStatus::ok) {
    return Error{integer_problem(first, nh.status)};
  }
  const auto nc = detail::parse_integer(second);
  if (nc.status != NumberStatus::ok) {
    return Error{integer_problem(second, nc.status)};
  }
  if (nh.value < 0) {
    return Error{"the number of histories is negative (" + std::to_string(nh.value) + ")"};
  }
  if (nc.value < 1) {
    return Error{"the number of values per line must be at least 1 (" + std::to_string(nc.value) + ")"};
  }
  return Header{static_cast<Index>(nh.value), static_cast<Index>(nc.value)};
}

// The integers of one line, counted up to `limit` + 1; the first token that is not an
// integer stops the count.
struct LineValues {
  Index count = 0;
  std::string_view bad;
  NumberStatus status = NumberStatus::ok;
};

LineValues count_integers(std::string_view line, Index limit) {
  LineValues r;
  for (std::string_view token = detail::take_token(line); !token.empty(); token = detail::take_token(line)) {
    const auto v = detail::parse_integer(token);
    if (v.status != NumberStatus::ok) {
      r.bad = token;
      r.status = v.status;
      return r;
    }
    if (++r.count > limit) {
      break;
    }
  }
  return r;
}

// Every value takes at least one character and one separator: a header announcing more
// values than the text after line 3 can hold is refused before anything is allocated.
std::optional<std::string> announced_too_much(const Header& h, std::string_view body) {
  const Index max_values = static_cast<Index>(body.size() / 2 + 1);
  if (h.nh > 0 && (h.nc > max_values || h.nh > max_values / h.nc)) {
    return "the header announces " + counted(h.nh, "history", "histories") + " of " + counted(h.nc, "value", "values") +
           ", more than the file holds";
  }
  return std::nullopt;
}

// The reader after the text is decoded.
Expected<VerdaneTable> parse_decoded(std::string_view text);

}  // namespace

Expected<VerdaneTable> read_verdane(const std::filesystem::path& path) {
  return detail::read_decoded_file(path, parse_decoded);
}

Expected<VerdaneTable> parse_verdane(std::string_view bytes) {
  return detail::parse_decoded_bytes(std::string(bytes), parse_decoded);
}

namespace {

Expected<VerdaneTable> parse_decoded(std::string_view text) {
  if (detail::is_all_blank(text)) {
    return Error{" FILE is empty"};
  }
  detail::LineWalker lines(text);
  const auto header = parse_header(lines.next());
  if (!header) {
    return Error{on_line(1) + header.error()};
  }
  VerdaneTable t;
  t.nh = header->nh;
  t.nc = header->nc;
  // Lines 2 and 3 are header lines whatever they hold: an empty line 3 must not swallow
  // the first value of the table.
  for (std::string* word : {&t.noml, &t.nomc}) {
    if (!lines.done()) {
      std::string_view line = lines.next();
      *word = std::string(detail::take_token(line));
    }
  }

  const std::string_view body = lines.rest();
  if (auto too_much = announced_too_much(*header, body)) {
    return Error{on_line(1) + *too_much};
  }
  try {
    t.table.resize(t.nh, t.nc);
    advise_huge_pages(t.table.data(), static_cast<std::size_t>(t.table.size()) * sizeof(std::int64_t));
    t.line_of_row.reserve(static_cast<std::size_t>(t.nh));
  } catch (const std::bad_alloc&) {
    return Error{" Cannot read the file: the table is too large for the memory"};
  }

  const char* p = body.data();
  const char* const end = p + body.size();
  Index line = 4;
  std::int64_t* out = t.table.data();
  const Index total = t.nh * t.nc;
  for (Index k = 0; k < total; ++k) {
    while (p < end && (is_blank(*p) || *p == '\n')) {
      line += (*p == '\n') ? 1 : 0;
      ++p;
    }
    if (p == end) {
      return Error{" Error at the end of the file, " + counted(k, "value", "values") +
                   " found where the header announces " + std::to_string(total) + " (" +
                   counted(t.nh, "history", "histories") + " of " + counted(t.nc, "value", "values") + ")"};
    }
    const char* const begin = p;
    while (p < end && !is_blank(*p) && *p != '\n') {
      ++p;
    }
    const std::string_view token(begin, static_cast<std::size_t>(p - begin));
    const auto v = detail::parse_integer(token);
    if (v.status != NumberStatus::ok) {
      return Error{bad_integer(line, token, v.status)};
    }
    out[k] = v.value;
    if (k % t.nc == 0) {
      t.line_of_row.push_back(line);
      if (static_cast<Index>(t.line_of_row.size()) % detail::k_lines_between_polls == 0) {
        throw_if_stop_requested();
        detail::release_read(p);
      }
    }
  }
  return t;
}

}  // namespace

Index infer_occasions(const VerdaneTable& t) {
  if (t.table.rows() == 0) {
    return t.nc;  // no history to look at (and no column to take)
  }
  for (Index K = t.nc; K >= 1; --K) {
    const auto column = t.table.col(K - 1);
    const bool has_negative = (column.array() < 0).any();
    const bool has_zero = (column.array() == 0).any();
    if (has_zero && !has_negative) {
      return K;
    }
  }
  return t.nc;
}

namespace {

// A value of the table that later code cannot hold: its row and why.
struct SplitProblem {
  Index row = 0;
  std::string reason;
};

// Splits a table at K (1 <= K <= nc) into `out`, or says which row it cannot take.
std::optional<SplitProblem> split_rows(const VerdaneTable& t, Index K, SplitTable& out) {
  out.X.resize(t.nh, K);
  const bool has_counts = K < t.nc;
  out.effX.resize(t.nh, has_counts ? t.nc - K : 1);
  advise_huge_pages(out.X.data(), static_cast<std::size_t>(out.X.size()) * sizeof(State));
  advise_huge_pages(out.effX.data(), static_cast<std::size_t>(out.effX.size()) * sizeof(Count));
  for (Index i = 0; i < t.nh; ++i) {
    for (Index j = 0; j < K; ++j) {
      const std::int64_t v = t.table(i, j);
      if (v < 0) {
        return SplitProblem{
            i, "the history holds the negative value " + std::to_string(v) + " at occasion " + std::to_string(j + 1)};
      }
      if (v > k_max_site) {
        return SplitProblem{i, "the value " + std::to_string(v) + " at occasion " + std::to_string(j + 1) +
                                   " is too large for a site number (sites run from 1 to " +
                                   std::to_string(k_max_site) + ")"};
      }
      out.X(i, j) = static_cast<State>(v);
    }
    if (!has_counts) {
      out.effX(i, 0) = 1;
      continue;
    }
    for (Index j = K; j < t.nc; ++j) {
      const std::int64_t v = t.table(i, j);
      // Every count is kept as it is written; only the one 64-bit value whose magnitude
      // has no 64-bit value is refused (the data summary and the tests take magnitudes).
      if (v == std::numeric_limits<std::int64_t>::min()) {
        return SplitProblem{
            i, "the count " + std::to_string(v) + " of group " + std::to_string(j - K + 1) + " is too large"};
      }
      out.effX(i, j - K) = v;
    }
  }
  return std::nullopt;
}

}  // namespace

Expected<SplitTable> split_verdane(const VerdaneTable& t, Index K) {
  if (K < 1 || K > t.nc) {
    return Error{" The number of occasions must be between 1 and " + std::to_string(t.nc)};
  }
  if (K > k_max_occasions) {
    return Error{on_line(1) + std::to_string(K) + " occasions are more than the " + std::to_string(k_max_occasions) +
                 " any analysis can use"};
  }
  SplitTable s;
  if (auto problem = split_rows(t, K, s)) {
    return Error{on_line(file_line(t, problem->row)) + problem->reason};
  }
  return s;
}

VerifyReport verify_verdane(const std::filesystem::path& path) {
  auto bytes = detail::read_file_bytes(path);
  if (!bytes) {
    return VerifyReport{{}, Error{bytes.error()}};
  }
  return verify_verdane_text(*bytes);
}

namespace {

// The line-by-line check, on decoded text. Each error is the check's own message followed
// by the reason; where the reader refuses the same thing the reason is worded as the
// reader words it.
Status check_verdane(std::string_view text) {
  const std::string bad_size = " Error at the beginning of the file, bad size. ";
  const std::string missing_dollar = " Error at the beginning of the file, missing $. ";
  detail::LineWalker lines(text);
  if (detail::is_all_blank(text)) {
    return Error{bad_size + "The file is empty"};
  }
  std::string_view line1 = lines.next();
  const auto header = parse_header(line1);
  if (!header) {
    return Error{bad_size + "Line 1: " + header.error()};
  }
  const std::string_view line2 = lines.done() ? std::string_view{} : lines.next();
  const std::string_view line3 = lines.done() ? std::string_view{} : lines.next();
  if (auto too_much = announced_too_much(*header, lines.rest())) {
    return Error{bad_size + "Line 1: " + *too_much};
  }
  detail::take_token(line1);
  detail::take_token(line1);
  if (!detail::take_token(line1).empty()) {
    return Error{bad_size + "Line 1: more than two values"};
  }
  if (line2.empty() || line2.front() != '$') {
    return Error{missing_dollar + "Line 2 does not begin with '$'"};
  }
  if (!line3.empty() && line3.find('$') == std::string_view::npos) {
    return Error{missing_dollar + "Line 3 holds no '$'"};
  }

  // History lines are counted from 1; the reason names the line of the file too.
  auto on_history_line = [](Index count, const std::string& reason) {
    return " Error on the line :" + std::to_string(count) + " (line " + std::to_string(count + 3) +
           " of the file): " + reason;
  };
  const Index want = header->nc;
  Index count = 0;
  while (!lines.done()) {
    const std::string_view line = lines.next();
    ++count;
    if (count % detail::k_lines_between_polls == 0) {
      throw_if_stop_requested();
    }
    const LineValues v = count_integers(line, std::numeric_limits<Index>::max() - 1);
    if (v.status != NumberStatus::ok) {
      return Error{on_history_line(count, integer_problem(v.bad, v.status))};
    }
    if (v.count != want) {
      return Error{on_history_line(
          count, counted(v.count, "value", "values") + " where the header announces " + std::to_string(want))};
    }
  }
  if (count != header->nh) {
    return Error{" End of file , number of lines is incorrect. " + counted(count, "history line", "history lines") +
                 " where the header announces " + std::to_string(header->nh)};
  }

  // The lines are right: what Open does next, with the number of occasions it proposes.
  const auto table = parse_decoded(text);
  if (!table) {
    return Error{table.error()};  // not reached: the checks above cover the reader's refusals
  }
  SplitTable split;
  if (auto problem = split_rows(*table, infer_occasions(*table), split)) {
    return Error{on_history_line(problem->row + 1, problem->reason)};
  }
  return {};
}

}  // namespace

VerifyReport verify_verdane_text(std::string_view bytes) {
  VerifyReport report;
  const auto text = detail::decode_text(std::string(bytes));
  if (!text) {
    report.status = Error{text.error()};
    return report;
  }
  report.status = check_verdane(*text);
  return report;
}

}  // namespace tallix::data
