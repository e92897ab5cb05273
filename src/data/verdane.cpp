#include "data/verdane.hpp"

#include <cstdint>
#include <limits>
#include <new>
#include <optional>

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

std::string bad_integer(Index line, std::string_view token, NumberStatus status) {
  return on_line(line) + "'" + shown(token) + "' " +
         (status == NumberStatus::out_of_range ? "is too large" : "is not an integer");
}

Index file_line(const VerdaneTable& t, Index row) {
  // A table built by hand has no line numbers: assume one history per line after the header.
  return row < static_cast<Index>(t.line_of_row.size()) ? t.line_of_row[static_cast<std::size_t>(row)] : row + 4;
}

struct Header {
  Index nh = 0;
  Index nc = 0;
};

Expected<Header> parse_header(std::string_view line1) {
  const std::string_view first = detail::take_token(line1);
  const std::string_view second = detail::take_token(line1);
  if (second.empty()) {
    return Error{on_line(1) + "the first line must give the number of histories and the number of values per line"};
  }
  const auto nh = detail::parse_integer(first);
  if (nh.status != NumberStatus::ok) {
    return Error{bad_integer(1, first, nh.status)};
  }
  const auto nc = detail::parse_integer(second);
  if (nc.status != NumberStatus::ok) {
    return Error{bad_integer(1, second, nc.status)};
  }
  if (nh.value < 0) {
    return Error{on_line(1) + "the number of histories is negative (" + std::to_string(nh.value) + ")"};
  }
  if (nc.value < 1) {
    return Error{on_line(1) + "the number of values per line must be at least 1 (" + std::to_string(nc.value) + ")"};
  }
  return Header{static_cast<Index>(nh.value), static_cast<Index>(nc.value)};
}

// Number of tokens on a line when every one is an integer that fits in 64 bits; nothing
// when some token is not. Stops counting past `limit` (the answer is then limit + 1).
std::optional<Index> count_integers(std::string_view line, Index limit) {
  Index n = 0;
  for (std::string_view token = detail::take_token(line); !token.empty(); token = detail::take_token(line)) {
    if (detail::parse_integer(token).status != NumberStatus::ok) {
      return std::nullopt;
    }
    if (++n > limit) {
      break;
    }
  }
  return n;
}

}  // namespace

Expected<VerdaneTable> read_verdane(const std::filesystem::path& path) {
  const auto bytes = detail::read_file_bytes(path);
  if (!bytes) {
    return Error{bytes.error()};
  }
  return parse_verdane(*bytes);
}

Expected<VerdaneTable> parse_verdane(std::string_view text) {
  if (detail::is_all_blank(text)) {
    return Error{" FILE is empty"};
  }
  detail::LineWalker lines(text);
  const auto header = parse_header(lines.next());
  if (!header) {
    return Error{header.error()};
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
  // Every value takes at least one character and one separator: a header announcing more
  // values than that is refused before the table is allocated.
  const Index max_values = static_cast<Index>(body.size() / 2 + 1);
  if (t.nh > 0 && (t.nc > max_values || t.nh > max_values / t.nc)) {
    return Error{on_line(1) + "the header announces " + counted(t.nh, "history", "histories") + " of " +
                 counted(t.nc, "value", "values") + ", more than the file holds"};
  }
  try {
    t.table.resize(t.nh, t.nc);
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
    }
  }
  return t;
}

Index infer_occasions(const VerdaneTable& t) {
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

Expected<SplitTable> split_verdane(const VerdaneTable& t, Index K) {
  if (K < 1 || K > t.nc) {
    return Error{" The number of occasions must be between 1 and " + std::to_string(t.nc)};
  }
  if (K > k_max_occasions) {
    return Error{on_line(1) + std::to_string(K) + " occasions are more than the " + std::to_string(k_max_occasions) +
                 " any analysis can use"};
  }
  constexpr std::int64_t k_max_count = std::int64_t{1} << 53;  // largest range of exact whole doubles
  SplitTable s;
  s.X.resize(t.nh, K);
  const bool has_counts = K < t.nc;
  s.effX.resize(t.nh, has_counts ? t.nc - K : 1);
  for (Index i = 0; i < t.nh; ++i) {
    for (Index j = 0; j < K; ++j) {
      const std::int64_t v = t.table(i, j);
      if (v < 0) {
        return Error{on_line(file_line(t, i)) + "the history holds the negative value " + std::to_string(v) +
                     " at occasion " + std::to_string(j + 1)};
      }
      if (v > k_max_site) {
        return Error{on_line(file_line(t, i)) + "the value " + std::to_string(v) + " at occasion " +
                     std::to_string(j + 1) + " is too large for a site number (sites run from 1 to " +
                     std::to_string(k_max_site) + ")"};
      }
      s.X(i, j) = static_cast<std::int32_t>(v);
    }
    if (!has_counts) {
      s.effX(i, 0) = 1.0;
      continue;
    }
    for (Index j = K; j < t.nc; ++j) {
      const std::int64_t v = t.table(i, j);
      if (v > k_max_count || v < -k_max_count) {
        return Error{on_line(file_line(t, i)) + "the count " + std::to_string(v) + " of group " +
                     std::to_string(j - K + 1) + " is too large"};
      }
      s.effX(i, j - K) = static_cast<double>(v);
    }
  }
  return s;
}

VerifyReport verify_verdane(const std::filesystem::path& path) {
  const auto bytes = detail::read_file_bytes(path);
  if (!bytes) {
    return VerifyReport{{}, bytes.error()};
  }
  return verify_verdane_text(*bytes);
}

VerifyReport verify_verdane_text(std::string_view text) {
  VerifyReport report;
  detail::LineWalker lines(text);

  // An empty file has no first line: it yields no number, so the header is bad too.
  const std::string_view line1 = lines.done() ? std::string_view{} : lines.next();
  std::string_view rest1 = line1;
  const auto nh = detail::parse_integer(detail::take_token(rest1));
  const auto nc = detail::parse_integer(detail::take_token(rest1));
  const bool two_integers =
      nh.status == NumberStatus::ok && nc.status == NumberStatus::ok && detail::take_token(rest1).empty();
  // The reader needs nh >= 0 and nc >= 1: a header it would refuse cannot pass here.
  if (!two_integers || nh.value < 0 || nc.value < 1) {
    report.error = " Error at the beginning of the file, bad size.";
    return report;
  }

  const std::string_view line2 = lines.done() ? std::string_view{} : lines.next();
  const std::string_view line3 = lines.done() ? std::string_view{} : lines.next();
  if (line2.empty() || line2.front() != '$' || (!line3.empty() && line3.find('$') == std::string_view::npos)) {
    report.error = " Error at the beginning of the file, missing $.";
    return report;
  }

  const Index want = static_cast<Index>(nc.value);
  Index count = 0;
  while (!lines.done()) {
    const std::string_view line = lines.next();
    ++count;
    const auto n = count_integers(line, want);
    if (!n || *n != want) {
      report.error = " Error on the line :" + std::to_string(count);
      return report;
    }
  }
  if (count != nh.value) {
    report.error = " End of file , number of lines is incorrect. ";
  }
  return report;
}

}  // namespace tallix::data
