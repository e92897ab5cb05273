// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/mark.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "data/history_set.hpp"
#include "data/text_scan.hpp"

namespace tallix::data {

using detail::is_blank;
using detail::NumberStatus;
using detail::shown;

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
// What a history may hold at an occasion: a site number 0-9 (0 = not caught), a state
// letter A-Z, or "." for an occasion when the animal was not looked for.
constexpr bool is_code(char c) { return is_digit(c) || is_letter(c) || c == '.'; }

std::string not_a_code(std::string_view c) {
  return "'" + shown(c) + "' in the history is not a digit, a capital letter or '.'";
}

// States are written either as site numbers or as letters in one file, never both: the
// first line holding each kind, so that the line where they meet can be named.
struct CodeKinds {
  Index number_line = 0;  // first line with a site number other than 0
  Index letter_line = 0;  // first line with a letter

  std::optional<std::string> check(std::string_view history, Index line) {
    for (char c : history) {
      if (is_letter(c) && letter_line == 0) {
        letter_line = line;
      } else if (c >= '1' && c <= '9' && number_line == 0) {
        number_line = line;
      }
    }
    if (letter_line > 0 && number_line > 0) {
      const bool letter_here = letter_line == line;
      return std::string(letter_here ? "letters here and site numbers 1-9" : "site numbers 1-9 here and letters") +
             " on line " + std::to_string(letter_here ? number_line : letter_line) +
             ": a file writes its states either as digits or as letters";
    }
    return std::nullopt;
  }
};

std::string on_line(Index line) { return " Error on the line :" + std::to_string(line) + ", "; }

// Removes comments line by line; a comment left open at the end of a line goes on over
// the next lines.
class CommentFilter {
 public:
  // The line without its comment text: a view of `line` itself when it has none (the
  // usual case, no copy), else of a buffer reused from line to line.
  std::string_view filter(std::string_view line, Index line_no) {
    if (!m_open && line.find("/*") == std::string_view::npos) {
      return line;
    }
    m_buffer.clear();
    std::size_t i = 0;
    while (i < line.size()) {
      if (m_open) {
        const std::size_t close = line.find("*/", i);
        if (close == std::string_view::npos) {
          break;
        }
        m_open = false;
        i = close + 2;
      } else {
        const std::size_t start = line.find("/*", i);
        if (start == std::string_view::npos) {
          m_buffer.append(line.substr(i));
          break;
        }
        m_buffer.append(line.substr(i, start - i));
        m_open = true;
        m_opened_on = line_no;
        i = start + 2;
      }
    }
    return m_buffer;
  }
  bool open() const { return m_open; }
  Index opened_on() const { return m_opened_on; }

 private:
  bool m_open = false;
  Index m_opened_on = 0;
  std::string m_buffer;
};

struct Shape {
  Index K = 0;
  Index g0 = 0;
};

// Why a file is refused: the line (0 when no line is concerned) and the reader's message.
struct Failure {
  Index line = 0;
  std::string message;
};

struct ValuesScan {
  Index count = 0;
  std::string_view bad;  // the first token that is not a number
  NumberStatus status = NumberStatus::ok;
};

// One value after a history: a count of animals or a covariate, known only once the
// number of covariates is. A value written as a whole number is held exactly as a count;
// one written with a point or an exponent is a count only when it is whole and below 2^53
// in magnitude (where the double read is the number written).
struct Value {
  std::string_view token;  // as written
  double number = 0;       // the value as a number (covariates)
  Count count = 0;    // the value as a count, when `exact`
  bool exact = false;
};

Value value_of(std::string_view token, NumberStatus& status) {
  constexpr double k_exact_doubles = 9007199254740992.0;  // 2^53
  Value v;
  v.token = token;
  const auto whole = detail::parse_integer(token);
  if (whole.status == NumberStatus::ok) {
    status = NumberStatus::ok;
    v.count = whole.value;
    v.number = static_cast<double>(whole.value);
    // -2^63 has no 64-bit magnitude.
    v.exact = whole.value != std::numeric_limits<Count>::min();
    return v;
  }
  const auto number = detail::parse_number(token);
  status = number.status;
  v.number = number.value;
  if (std::isfinite(v.number) && v.number == std::floor(v.number) && std::abs(v.number) < k_exact_doubles) {
    v.count = static_cast<Count>(v.number);
    v.exact = true;
  }
  return v;
}

// Reads the blank-separated numbers of `text`, storing the first `keep` in out[0..keep)
// (out must hold that many) and counting them all; stops at a token that is not a number.
ValuesScan scan_values(std::string_view text, Value* out, Index keep) {
  ValuesScan r;
  for (std::string_view token = detail::take_token(text); !token.empty(); token = detail::take_token(text)) {
    NumberStatus status = NumberStatus::ok;
    const Value v = value_of(token, status);
    if (status != NumberStatus::ok) {
      r.bad = token;
      r.status = status;
      return r;
    }
    if (r.count < keep) {
      out[r.count] = v;
    }
    ++r.count;
  }
  return r;
}

std::string values_text(Index n) { return n == 1 ? "1 value" : std::to_string(n) + " values"; }

std::string bad_value(Index line, const ValuesScan& v) {
  return on_line(line) + "'" + shown(v.bad) + "' " +
         (v.status == NumberStatus::out_of_range ? "is out of range" : "is not a number");
}

// Why a value of a group column cannot be a count of animals, if it cannot.
std::optional<std::string> count_problem(const Value& v, Index group) {
  if (v.exact) {
    return std::nullopt;
  }
  const bool whole = std::isfinite(v.number) && v.number == std::floor(v.number);
  return "the count " + shown(v.token) + " of group " + std::to_string(group) +
         (whole ? " is too large" : " is not a whole number");
}

// The single pass over a decoded MARK text that both the reader and the verifier make,
// so that the verifier refuses every file the reader refuses, on the same line and for
// the same reason. The visitor is told of the shape fixed by the first history line, of
// each history line (its K digits, checked, and its g0 values; it may refuse the line
// with a reason) and of each skipped line.
template <typename Visitor>
std::optional<Failure> scan_mark(std::string_view text, Visitor& visitor) {
  detail::LineWalker lines(text);
  CommentFilter comments;
  Shape shape;
  bool have_first = false;
  std::vector<Value> values;
  CodeKinds kinds;

  while (!lines.done()) {
    const std::string_view raw = lines.next();
    const Index no = lines.line_number();
    if (no % detail::k_lines_between_polls == 0) {
      throw_if_stop_requested();
    }
    const std::string_view s = detail::trim_leading(comments.filter(raw, no));

    if (!have_first) {
      if (s.empty()) {
        visitor.skipped(no);
        continue;
      }
      std::size_t h = 0;
      while (h < s.size() && !is_blank(s[h]) && s[h] != ';') {
        ++h;
      }
      const std::string_view digits = s.substr(0, h);
      if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_code)) {
        return Failure{no, on_line(no) + "'" + shown(digits.empty() ? s : digits) + "' is not a capture history"};
      }
      const std::size_t u = s.find(';');
      if (u == std::string_view::npos) {
        return Failure{no, on_line(no) + "the first history line has no ';'"};
      }
      // The first line fixes g0: count its values before storing them.
      const ValuesScan counted = scan_values(s.substr(h, u - h), nullptr, 0);
      if (counted.status != NumberStatus::ok) {
        return Failure{no, bad_value(no, counted)};
      }
      if (counted.count == 0) {
        return Failure{no, on_line(no) + "the history is followed by no count"};
      }
      if (static_cast<Index>(h) > k_max_occasions) {
        return Failure{no, on_line(no) + "the history has " + std::to_string(h) + " occasions, more than the " +
                               std::to_string(k_max_occasions) + " any analysis can use"};
      }
      shape = Shape{static_cast<Index>(h), counted.count};
      values.resize(static_cast<std::size_t>(shape.g0));
      scan_values(s.substr(h, u - h), values.data(), shape.g0);
      have_first = true;
      visitor.first(shape);
      if (auto reason = kinds.check(digits, no)) {
        return Failure{no, on_line(no) + *reason};
      }
      if (auto reason = count_problem(values[0], 1)) {
        return Failure{no, on_line(no) + *reason};
      }
      if (auto reason = visitor.history(no, digits, values.data())) {
        return Failure{no, on_line(no) + *reason};
      }
      continue;
    }

    const std::size_t u = s.find(';');
    if (u == std::string_view::npos || static_cast<Index>(s.size()) <= shape.K) {
      visitor.skipped(no);
      continue;
    }
    const auto K = static_cast<std::size_t>(shape.K);
    for (std::size_t t = 0; t < K; ++t) {
      if (!is_code(s[t])) {
        if (is_blank(s[t]) || s[t] == ';') {
          return Failure{no, on_line(no) + "the history has " + std::to_string(t) +
                                 " digits where the first history line has " + std::to_string(K)};
        }
        return Failure{no, on_line(no) + not_a_code(s.substr(t, 1))};
      }
    }
    // The history must end after K codes: a longer one would shift its counts.
    if (is_code(s[K])) {
      return Failure{
          no, on_line(no) + "the history has more digits than the first history line (" + std::to_string(K) + ")"};
    }
    if (!is_blank(s[K]) && s[K] != ';') {
      return Failure{no, on_line(no) + not_a_code(s.substr(K, 1))};
    }
    if (auto reason = kinds.check(s.substr(0, K), no)) {
      return Failure{no, on_line(no) + *reason};
    }
    // u >= K here: the first K characters are codes.
    const ValuesScan v = scan_values(s.substr(K, u - K), values.data(), shape.g0);
    if (v.status != NumberStatus::ok) {
      return Failure{no, bad_value(no, v)};
    }
    if (v.count != shape.g0) {
      return Failure{no, on_line(no) + values_text(v.count) + " after the history where the first history line has " +
                             std::to_string(shape.g0)};
    }
    if (auto reason = count_problem(values[0], 1)) {
      return Failure{no, on_line(no) + *reason};
    }
    if (auto reason = visitor.history(no, s.substr(0, K), values.data())) {
      return Failure{no, on_line(no) + *reason};
    }
  }

  if (comments.open()) {
    return Failure{comments.opened_on(),
                   on_line(comments.opened_on()) + "the comment opened on this line is never closed"};
  }
  if (!have_first) {
    return Failure{0, " FILE is empty"};
  }
  return std::nullopt;
}

// Fills a MarkFile straight into its matrices, sized once from a bound that the file's
// length guarantees.
class MarkCollector {
 public:
  explicit MarkCollector(std::string_view text) : m_text(text) {}

  void first(Shape shape) {
    m_file.g0 = shape.g0;
    m_file.not_a_count.assign(static_cast<std::size_t>(shape.g0), {});
    // Every history line holds K digits, a blank, g0 values with blanks between them and
    // a ";": at least K + 2 g0 + 1 bytes. No more rows than that can fit in the file.
    const auto lines = static_cast<Index>(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
    const Index by_size = static_cast<Index>(m_text.size()) / (shape.K + 2 * shape.g0) + 1;
    const Index capacity = std::min(lines, by_size);
    m_file.X.resize(capacity, shape.K);
    m_file.counts.resize(capacity, shape.g0);
    m_file.line_of_row.reserve(static_cast<std::size_t>(capacity));
  }

  std::optional<std::string> history(Index line, std::string_view codes, const Value* values) {
    if (m_rows == m_file.X.rows()) {  // not reached given the bound; kept for safety
      m_file.X.conservativeResize(2 * m_rows + 1, Eigen::NoChange);
      m_file.counts.conservativeResize(2 * m_rows + 1, Eigen::NoChange);
    }
    State* x = m_file.X.row(m_rows).data();
    for (std::size_t t = 0; t < codes.size(); ++t) {
      const char c = codes[t];
      if (is_digit(c)) {
        x[t] = static_cast<State>(c - '0');
      } else if (c == '.') {
        x[t] = 0;
        ++m_file.unsampled;
      } else {
        // A letter, numbered once every letter of the file is known (take()).
        const int k = c - 'A';
        x[t] = static_cast<State>(k_letter_code + k);
        m_letters_seen |= 1u << k;
      }
    }
    Count* counts = m_file.counts.row(m_rows).data();
    for (Index j = 0; j < m_file.g0; ++j) {
      counts[j] = values[j].count;
      if (!values[j].exact) {
        auto& first = m_file.not_a_count[static_cast<std::size_t>(j)];
        if (first.row < 0) {
          first = {m_rows, line, *count_problem(values[j], j + 1)};
        }
      }
    }
    m_file.line_of_row.push_back(line);
    ++m_rows;
    // Which columns are counts is known once the covariates are: mark_group_counts checks.
    return std::nullopt;
  }

  void skipped(Index /*line*/) {}

  MarkFile take() {
    // Row-major storage shrinks in place.
    m_file.X.conservativeResize(m_rows, Eigen::NoChange);
    m_file.counts.conservativeResize(m_rows, Eigen::NoChange);
    if (m_letters_seen != 0) {
      // The letters that occur become sites 1, 2, ... in alphabetical order.
      std::array<State, 26> site{};
      for (int k = 0; k < 26; ++k) {
        if ((m_letters_seen >> k) & 1u) {
          m_file.letters += static_cast<char>('A' + k);
          site[static_cast<std::size_t>(k)] = static_cast<State>(m_file.letters.size());
        }
      }
      for (State& x : m_file.X.reshaped()) {
        if (x >= k_letter_code) {
          x = site[static_cast<std::size_t>(x - k_letter_code)];
        }
      }
    }
    return std::move(m_file);
  }

 private:
  // Letters are held as k_letter_code + (letter - 'A') until they are numbered.
  static constexpr int k_letter_code = 100;
  std::uint32_t m_letters_seen = 0;  // bit k: letter 'A' + k occurs
  std::string_view m_text;
  MarkFile m_file;
  Index m_rows = 0;
};

// The verifier's visitor. The first value of a line is a group count whatever the answer
// to the covariate question, and the scan itself refuses one that is not a count. A later
// value that is not a whole number can only be a covariate: the check passes and warns
// how many covariate columns Open must then be told of.
class MarkChecker {
 public:
  void first(Shape shape) { m_g0 = shape.g0; }

  std::optional<std::string> history(Index line, std::string_view codes, const Value* values) {
    m_unsampled += static_cast<Index>(std::count(codes.begin(), codes.end(), '.'));
    for (Index j = 1; j < std::min(m_g0, m_first_covariate); ++j) {
      if (count_problem(values[j], j + 1)) {
        m_first_covariate = j;
        m_covariate_line = line;
        m_covariate_value = values[j].number;
        break;
      }
    }
    return std::nullopt;
  }

  void skipped(Index line) { warnings.push_back(" Ligne incomplete :" + std::to_string(line)); }

  // The warnings that Open gives about the whole file: entries "." read as not seen, and
  // values that can only be covariates.
  void finish() {
    if (m_unsampled > 0) {
      warnings.push_back(unsampled_message(m_unsampled));
    }
    if (m_covariate_line > 0) {
      warnings.push_back(" The value " + num2str(m_covariate_value) + " on the line :" +
                         std::to_string(m_covariate_line) + " (value " + std::to_string(m_first_covariate + 1) +
                         ") is not a count of animals: Open must be told of at least " +
                         std::to_string(m_g0 - m_first_covariate) + " covariate column(s)");
    }
  }

  std::vector<std::string> warnings;

 private:
  Index m_g0 = 0;
  Index m_first_covariate = std::numeric_limits<Index>::max();  // 0-based column
  Index m_covariate_line = 0;
  double m_covariate_value = 0;
  Index m_unsampled = 0;
};

// The reader after the text is decoded.
Expected<MarkFile> parse_decoded(std::string_view text) {
  try {
    MarkCollector collector(text);
    if (auto failure = scan_mark(text, collector)) {
      return Error{std::move(failure->message)};
    }
    return collector.take();
  } catch (const std::bad_alloc&) {
    return Error{" Cannot read the file: it is too large for the memory"};
  }
}

}  // namespace

std::string letters_message(const std::string& letters) {
  std::string out = " States written as letters were read as sites:";
  for (std::size_t k = 0; k < letters.size(); ++k) {
    out += (k == 0 ? " " : ", ") + std::string(1, letters[k]) + " = " + std::to_string(k + 1);
  }
  return out;
}

std::string unsampled_message(Index count) {
  return " " + std::to_string(count) + (count == 1 ? " entry" : " entries") + " '.' (occasion not sampled) " +
         (count == 1 ? "was" : "were") + " read as not seen: the tests assume that every occasion was sampled";
}

Expected<MarkFile> read_mark(const std::filesystem::path& path) {
  return detail::read_decoded_file(path, parse_decoded);
}

Expected<MarkFile> parse_mark(std::string_view bytes) {
  return detail::parse_decoded_bytes(std::string(bytes), parse_decoded);
}

Expected<CountMatrix> mark_group_counts(const MarkFile& f, Index covariates) {
  if (covariates < 0 || covariates > f.g0 - 1) {
    return Error{" The number of covariates must be between 0 and " + std::to_string(f.g0 - 1)};
  }
  const Index g = f.g0 - covariates;
  // The first value of the kept columns, line by line, that is not a count.
  const MarkFile::NotACount* first = nullptr;
  for (Index j = 0; j < g && j < static_cast<Index>(f.not_a_count.size()); ++j) {
    const auto& c = f.not_a_count[static_cast<std::size_t>(j)];
    if (c.row >= 0 && (first == nullptr || c.row < first->row)) {
      first = &c;
    }
  }
  if (first != nullptr) {
    return Error{on_line(first->line) + first->reason};
  }
  return CountMatrix(f.counts.leftCols(g));
}

VerifyReport verify_mark(const std::filesystem::path& path) {
  auto bytes = detail::read_file_bytes(path);
  if (!bytes) {
    return VerifyReport{{}, bytes.error()};
  }
  return verify_mark_text(*bytes);
}

VerifyReport verify_mark_text(std::string_view bytes) {
  VerifyReport report;
  const auto text = detail::decode_text(std::string(bytes));
  if (!text) {
    report.error = text.error();
    return report;
  }
  MarkChecker checker;
  if (auto failure = scan_mark(*text, checker)) {
    report.error = std::move(failure->message);
  } else {
    checker.finish();
  }
  report.warnings = std::move(checker.warnings);
  return report;
}

}  // namespace tallix::data
