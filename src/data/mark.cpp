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

#include "common/huge_pages.hpp"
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
    // Which kinds occur, in one pass without a branch per code.
    unsigned letters = 0, numbers = 0;
    for (char c : history) {
      letters |= static_cast<unsigned>(is_letter(c));
      numbers |= static_cast<unsigned>(c >= '1' && c <= '9');
    }
    if (letters != 0 && letter_line == 0) {
      letter_line = line;
    }
    if (numbers != 0 && number_line == 0) {
      number_line = line;
    }
    if (letter_line > 0 && number_line > 0) {
      const bool letter_here = letter_line == line;
      return std::string(letter_here ? "letters here and site numbers 1-9" : "site numbers 1-9 here and letters") +
             " on line " + std::to_string(letter_here ? number_line : letter_line) +
             ": a file writes its states either as digits or as letters";
    }
    return std::nullopt;
  }

  // The same for a history known to be digits alone: once a site number has been seen,
  // and no letter, there is nothing left to find.
  std::optional<std::string> check_digits(std::string_view history, Index line) {
    if (number_line > 0 && letter_line == 0) {
      return std::nullopt;
    }
    return check(history, line);
  }
};

std::string on_line(Index line) { return " Error on the line :" + std::to_string(line) + ", "; }

// Group numbers that a "glabel" comment may name.
constexpr std::size_t k_max_labelled_group = 100000;

// Whether the text at i spells "glabel", in any case.
bool glabel_at(std::string_view s, std::size_t i) {
  static constexpr std::string_view word = "glabel";
  if (i + word.size() > s.size()) {
    return false;
  }
  for (std::size_t k = 0; k < word.size(); ++k) {
    if ((s[i + k] | 0x20) != word[k]) {
      return false;
    }
  }
  return true;
}

// The group labels that a comment gives as "glabel(2)=females" (a name for a group
// number, up to a ";" or the end of its line). Later labels of a group replace earlier.
void read_glabels(std::string_view comment, std::vector<std::string>& labels) {
  for (std::size_t k = 0; k < comment.size(); ++k) {
    if (!glabel_at(comment, k)) {
      continue;
    }
    std::size_t i = k + 6;
    auto skip_blanks = [&] {
      while (i < comment.size() && is_blank(comment[i])) {
        ++i;
      }
    };
    skip_blanks();
    if (i >= comment.size() || comment[i] != '(') {
      continue;
    }
    ++i;
    skip_blanks();
    std::size_t number = 0;
    const std::size_t digits_at = i;
    while (i < comment.size() && is_digit(comment[i]) && number <= k_max_labelled_group) {
      number = number * 10 + static_cast<std::size_t>(comment[i] - '0');
      ++i;
    }
    skip_blanks();
    if (i == digits_at || number == 0 || number > k_max_labelled_group || i >= comment.size() || comment[i] != ')') {
      continue;
    }
    ++i;
    skip_blanks();
    if (i >= comment.size() || comment[i] != '=') {
      continue;
    }
    ++i;
    std::size_t end = i;
    while (end < comment.size() && comment[end] != ';' && comment[end] != '\n') {
      ++end;
    }
    std::string_view name = comment.substr(i, end - i);
    while (!name.empty() && is_blank(name.front())) {
      name.remove_prefix(1);
    }
    while (!name.empty() && is_blank(name.back())) {
      name.remove_suffix(1);
    }
    if (!name.empty()) {
      if (labels.size() < number) {
        labels.resize(number);
      }
      labels[number - 1] = std::string(name);
    }
    k = end;
  }
}

// One blank-separated word of a statement and the file line it stands on.
struct Token {
  std::string_view text;
  Index line = 0;
};

// Cuts a MARK text into statements. A statement is everything up to the next ";", over
// as many lines as it takes; several may share a line. Comments ("/*" to "*/", over
// lines too) separate words like a blank and may stand anywhere.
class StatementScanner {
 public:
  explicit StatementScanner(std::string_view text) : m_text(text) {}

  // The words of the next statement that holds any (statements of blanks alone, as in
  // ";;", are passed over). False at the end of the text and at a comment never closed.
  // `ended` tells whether a ";" ended the statement (not when the text ends first).
  bool next(std::vector<Token>& tokens, bool& ended) {
    tokens.clear();
    ended = false;
    for (skip_space(); m_at < m_text.size(); skip_space()) {
      const char c = m_text[m_at];
      if (c == ';') {
        ++m_at;
        if (!tokens.empty()) {
          ended = true;
          return true;
        }
      } else if (opens_comment(m_at)) {
        if (!skip_comment()) {
          return false;
        }
      } else {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && !is_blank(m_text[m_at]) && m_text[m_at] != '\n' && m_text[m_at] != ';' &&
               !opens_comment(m_at)) {
          ++m_at;
        }
        tokens.push_back(Token{m_text.substr(start, m_at - start), m_line});
      }
    }
    return !tokens.empty();
  }

  // Passes over the blanks and line ends before the next word, ";" or comment.
  void skip_space() {
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (c == '\n') {
        pass_line_end();
      } else if (is_blank(c)) {
        ++m_at;
      } else {
        return;
      }
    }
  }
  // The text from the next byte to read, and the line it stands on.
  std::string_view rest() const { return m_text.substr(m_at); }
  Index line() const { return m_line; }
  // Passes over n bytes of rest() that hold no line end.
  void pass(std::size_t n) { m_at += n; }

  // The line where a comment opens that is never closed; 0 when there is none.
  Index unclosed_comment() const { return m_unclosed; }
  std::vector<std::string> take_labels() { return std::move(m_labels); }

 private:
  // Passes the line end at the scanner's place: counts the line and, every so many lines,
  // checks for a stop and gives back the pages of the file read so far.
  void pass_line_end() {
    ++m_line;
    ++m_at;
    if (m_line % detail::k_lines_between_polls == 0) {
      throw_if_stop_requested();
      detail::release_read(m_text.data() + m_at);
    }
  }

  bool opens_comment(std::size_t at) const {
    return m_text[at] == '/' && at + 1 < m_text.size() && m_text[at + 1] == '*';
  }

  // Passes over the comment that opens at m_at; false when it is never closed.
  bool skip_comment() {
    const std::size_t close = m_text.find("*/", m_at + 2);
    if (close == std::string_view::npos) {
      m_unclosed = m_line;
      m_at = m_text.size();
      return false;
    }
    const std::string_view comment = m_text.substr(m_at + 2, close - m_at - 2);
    m_line += static_cast<Index>(std::count(comment.begin(), comment.end(), '\n'));
    read_glabels(comment, m_labels);
    m_at = close + 2;
    return true;
  }

  std::string_view m_text;
  std::size_t m_at = 0;
  Index m_line = 1;
  Index m_unclosed = 0;
  std::vector<std::string> m_labels;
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

// Nearly every statement of a file is written the plain way, "0110 12 7;": K digits,
// then g0 whole numbers of at most 18 digits, each after blanks, then blanks and the ";",
// on one line with no comment. Reads such a statement from the front of `text` into
// `codes` and `values` and returns its length; returns 0, reading nothing, for any other
// text, which the word-by-word path then reads (and refuses, if it must, with the reason).
// For a plain statement both paths give the same codes and values.
std::size_t plain_statement(std::string_view text, std::size_t K, Index g0, std::string_view& codes, Value* values) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  if (text.size() <= K) {
    return 0;
  }
  unsigned not_digits = 0;
  for (std::size_t k = 0; k < K; ++k) {
    not_digits |= static_cast<unsigned>(static_cast<unsigned char>(begin[k] - '0') > 9);
  }
  if (not_digits != 0) {
    return 0;
  }
  const char* p = begin + K;
  for (Index j = 0; j < g0; ++j) {
    if (p == end || !is_blank(*p)) {
      return 0;
    }
    while (p != end && is_blank(*p)) {
      ++p;
    }
    const char* const token = p;
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    const char* const digits = p;
    std::int64_t v = 0;
    while (p != end && p - digits < 19 && is_digit(*p)) {
      v = v * 10 + (*p - '0');
      ++p;
    }
    if (p == digits || p - digits > 18) {
      return 0;
    }
    v = negative ? -v : v;
    values[j] = Value{std::string_view(token, static_cast<std::size_t>(p - token)), static_cast<double>(v), v, true};
  }
  while (p != end && is_blank(*p)) {
    ++p;
  }
  if (p == end || *p != ';') {
    return 0;
  }
  codes = text.substr(0, K);
  return static_cast<std::size_t>(p + 1 - begin);
}

std::string values_text(Index n) { return n == 1 ? "1 value" : std::to_string(n) + " values"; }

// Why a value of a group column cannot be a count of animals, if it cannot.
std::optional<std::string> count_problem(const Value& v, Index group) {
  if (v.exact) {
    return std::nullopt;
  }
  const bool whole = std::isfinite(v.number) && v.number == std::floor(v.number);
  return "the count " + shown(v.token) + " of group " + std::to_string(group) +
         (whole ? " is too large" : " is not a whole number");
}

bool single_code(std::string_view w) { return w.size() == 1 && is_code(w[0]); }

// Why a statement written with its occasions or values apart is refused, if it is: a
// history's occasions stand side by side ("0110"), its values follow after blanks. K is
// the number of occasions fixed by the first statement, 0 before it.
std::optional<std::string> separator_problem(const std::vector<Token>& tokens, Index K) {
  const std::string_view h = tokens[0].text;
  const std::size_t comma = h.find(',');
  if (comma == 1 && is_code(h[0])) {  // "1,1,0,1 2;" or "1, 1, 0, 1, 2;"
    return std::string("the occasions of the history are separated by commas: write them side by side, as 0110, ") +
           "then the counts after a blank";
  }
  for (const Token& t : tokens) {
    if (t.text.find(',') != std::string_view::npos) {
      return std::string("the values are separated by commas: a MARK statement separates them with blanks");
    }
  }
  // "1 1 0 1 2;": a history of one occasion followed by more single codes.
  if (K != 1 && single_code(h) && tokens.size() >= 3 && single_code(tokens[1].text) && single_code(tokens[2].text)) {
    return std::string("the occasions of the history are separated by blanks: write them side by side, as 0110, ") +
           "then the counts after a blank";
  }
  return std::nullopt;
}

// The single pass over a decoded MARK text that both the reader and the verifier make,
// so that the verifier refuses every file the reader refuses, on the same line and for
// the same reason. Every statement must be a history statement: the history, then its
// values. The visitor is told of the shape fixed by the first statement and of each
// history (its K codes, checked, and its g0 values; it may refuse the statement with a
// reason). A statement is named by the line where it begins. The group labels of the
// comments go to `labels`.
template <typename Visitor>
std::optional<Failure> scan_mark(std::string_view text, Visitor& visitor, std::vector<std::string>& labels) {
  StatementScanner scanner(text);
  Shape shape;
  bool have_first = false;
  std::vector<Value> values;
  std::vector<Token> tokens;
  CodeKinds kinds;
  bool ended = false;

  while (true) {
    if (have_first) {
      scanner.skip_space();
      std::string_view h;
      if (const std::size_t length =
              plain_statement(scanner.rest(), static_cast<std::size_t>(shape.K), shape.g0, h, values.data())) {
        const Index no = scanner.line();
        scanner.pass(length);
        if (auto reason = kinds.check_digits(h, no)) {
          return Failure{no, on_line(no) + *reason};
        }
        if (auto reason = visitor.history(no, h, values.data())) {
          return Failure{no, on_line(no) + *reason};
        }
        continue;
      }
    }
    if (!scanner.next(tokens, ended)) {
      break;
    }
    const Index no = tokens.front().line;
    const std::string_view h = tokens.front().text;
    const auto codes_end =
        static_cast<std::size_t>(std::find_if_not(h.begin(), h.end(), [](char c) { return is_code(c); }) - h.begin());
    // Text that does not begin with a history is refused as such below, ended or not.
    if (!ended && codes_end == h.size()) {
      return Failure{no, on_line(no) + "the statement that begins on this line has no ';' at its end"};
    }
    if (auto reason = separator_problem(tokens, shape.K)) {
      return Failure{no, on_line(no) + *reason};
    }
    const auto count = static_cast<Index>(tokens.size()) - 1;

    if (!have_first) {
      if (codes_end < h.size()) {
        return Failure{no, on_line(no) + "'" + shown(h) + "' is not a capture history"};
      }
      if (count == 0) {
        return Failure{no, on_line(no) + "the history is followed by no count"};
      }
      if (static_cast<Index>(h.size()) > k_max_occasions) {
        return Failure{no, on_line(no) + "the history has " + std::to_string(h.size()) + " occasions, more than the " +
                               std::to_string(k_max_occasions) + " any analysis can use"};
      }
      shape = Shape{static_cast<Index>(h.size()), count};
      values.resize(static_cast<std::size_t>(shape.g0));
    } else {
      const auto K = static_cast<std::size_t>(shape.K);
      if (codes_end == 0) {
        return Failure{no, on_line(no) + "'" + shown(h) + "' is not a capture history"};
      }
      if (codes_end < std::min(K, h.size())) {
        return Failure{no, on_line(no) + not_a_code(h.substr(codes_end, 1))};
      }
      if (h.size() < K) {
        return Failure{no, on_line(no) + "the history has " + std::to_string(h.size()) +
                               " digits where the first history line has " + std::to_string(K)};
      }
      if (h.size() > K) {
        if (is_code(h[K])) {
          return Failure{
              no, on_line(no) + "the history has more digits than the first history line (" + std::to_string(K) + ")"};
        }
        return Failure{no, on_line(no) + not_a_code(h.substr(K, 1))};
      }
    }
    for (Index k = 0; k < count; ++k) {
      const std::string_view token = tokens[static_cast<std::size_t>(k + 1)].text;
      NumberStatus status = NumberStatus::ok;
      const Value v = value_of(token, status);
      if (status != NumberStatus::ok) {
        return Failure{no, on_line(no) + "'" + shown(token) + "' " +
                               (status == NumberStatus::out_of_range ? "is out of range" : "is not a number")};
      }
      if (k < shape.g0) {
        values[static_cast<std::size_t>(k)] = v;
      }
    }
    if (count != shape.g0) {
      return Failure{no, on_line(no) + values_text(count) + " after the history where the first history line has " +
                             std::to_string(shape.g0)};
    }
    if (!have_first) {
      have_first = true;
      visitor.first(shape);
    }
    if (auto reason = kinds.check(h, no)) {
      return Failure{no, on_line(no) + *reason};
    }
    if (auto reason = count_problem(values[0], 1)) {
      return Failure{no, on_line(no) + *reason};
    }
    if (auto reason = visitor.history(no, h, values.data())) {
      return Failure{no, on_line(no) + *reason};
    }
  }

  if (scanner.unclosed_comment() > 0) {
    const Index line = scanner.unclosed_comment();
    return Failure{line, on_line(line) + "the comment opened on this line is never closed"};
  }
  if (!have_first) {
    return Failure{0, " FILE is empty"};
  }
  labels = scanner.take_labels();
  return std::nullopt;
}
// Fills a MarkFile straight into its matrices, sized once from a bound that the file's
// length guarantees.
class MarkCollector {
  static constexpr std::size_t k_count_step = std::size_t{1} << 20;

 public:
  explicit MarkCollector(std::string_view text) : m_text(text) {}

  void first(Shape shape) {
    m_file.g0 = shape.g0;
    m_file.not_counts.assign(static_cast<std::size_t>(shape.g0), {});
    m_file.not_a_count_reason.assign(static_cast<std::size_t>(shape.g0), {});
    // Every history statement holds K codes, a blank, g0 values with blanks between them
    // and a ";": at least K + 2 g0 + 1 bytes. No more rows than that fit in the file, and
    // the pages of rows never filled are never touched, so they take no memory.
    const Index by_size = static_cast<Index>(m_text.size()) / (shape.K + 2 * shape.g0) + 1;
    try {
      allocate(by_size, shape);
    } catch (const std::bad_alloc&) {
      // A file of long lines or long comments: the bound from its ";" is closer.
      Index ends = 0;
      for (std::size_t at = 0; at < m_text.size(); at += k_count_step) {
        throw_if_stop_requested();
        const std::string_view block = m_text.substr(at, k_count_step);
        ends += static_cast<Index>(std::count(block.begin(), block.end(), ';'));
        detail::release_read(block.data() + block.size());  // a mapped file is not held whole
      }
      allocate(std::min(ends, by_size), shape);
    }
  }

  std::optional<std::string> history(Index line, std::string_view codes, const Value* values) {
    if (m_rows == m_file.X.rows()) {  // not reached given the bound; kept for safety
      m_file.X.conservativeResize(2 * m_rows + 1, Eigen::NoChange);
      m_file.counts.conservativeResize(2 * m_rows + 1, Eigen::NoChange);
    }
    State* x = m_file.X.row(m_rows).data();
    // Nearly every history is digits alone: one pass without a branch per occasion.
    unsigned not_digits = 0;
    for (std::size_t t = 0; t < codes.size(); ++t) {
      const auto d = static_cast<unsigned char>(codes[t] - '0');
      not_digits |= static_cast<unsigned>(d > 9);
      x[t] = d;
    }
    for (std::size_t t = 0; not_digits != 0 && t < codes.size(); ++t) {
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
        const auto column = static_cast<std::size_t>(j);
        if (m_file.not_counts[column].empty()) {
          m_file.not_a_count_reason[column] = *count_problem(values[j], j + 1);
        }
        m_file.not_counts[column].push_back({m_rows, values[j].number});
      }
    }
    m_file.line_of_row.push_back(line);
    ++m_rows;
    // Which columns are counts is known once the covariates are: mark_group_counts checks.
    return std::nullopt;
  }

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
  // The matrices at `rows` rows, advised to huge pages before their first touch.
  void allocate(Index rows, Shape shape) {
    m_file.X.resize(0, shape.K);
    m_file.counts.resize(0, shape.g0);
    m_file.X.resize(rows, shape.K);
    m_file.counts.resize(rows, shape.g0);
    advise_huge_pages(m_file.X.data(), static_cast<std::size_t>(m_file.X.size()) * sizeof(State));
    advise_huge_pages(m_file.counts.data(), static_cast<std::size_t>(m_file.counts.size()) * sizeof(Count));
  }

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
    std::vector<std::string> labels;
    if (auto failure = scan_mark(text, collector, labels)) {
      return Error{std::move(failure->message)};
    }
    MarkFile file = collector.take();
    file.group_labels = std::move(labels);
    return file;
  } catch (const std::bad_alloc&) {
    return Error{" Cannot read the file: it is too large for the memory"};
  }
}

}  // namespace

Index RowLines::operator[](std::size_t row) const {
  const auto r = static_cast<Index>(row);
  const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), r, [](Index v, const Run& x) { return v < x.row; });
  return (run - 1)->line + (r - (run - 1)->row);
}

std::vector<Index> RowLines::all() const {
  std::vector<Index> lines;
  lines.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) {
    lines.push_back((*this)[i]);
  }
  return lines;
}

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

double MarkFile::value(Index i, Index j) const {
  if (static_cast<std::size_t>(j) < not_counts.size()) {
    const auto& column = not_counts[static_cast<std::size_t>(j)];
    const auto it = std::lower_bound(column.begin(), column.end(), i,
                                     [](const NotACount& v, Index row) { return v.row < row; });
    if (it != column.end() && it->row == i) {
      return it->value;
    }
  }
  return static_cast<double>(counts(i, j));
}

std::string MarkFile::value_text(Index i, Index j) const {
  const double v = value(i, j);
  return v == static_cast<double>(counts(i, j)) ? std::to_string(counts(i, j)) : num2str(v);
}

namespace {

// The line of row i of f (for messages).
Index line_of(const MarkFile& f, Index i) {
  return i < static_cast<Index>(f.line_of_row.size()) ? f.line_of_row[static_cast<std::size_t>(i)] : i + 1;
}

// Whether column j of f holds a value that is not a count.
bool has_not_a_count(const MarkFile& f, Index j) {
  return static_cast<std::size_t>(j) < f.not_counts.size() && !f.not_counts[static_cast<std::size_t>(j)].empty();
}

// Why the first g columns of f are not all counts: the first value, line by line, that is
// not a count.
std::optional<std::string> first_not_a_count(const MarkFile& f, Index g) {
  Index first = -1;
  for (Index j = 0; j < g; ++j) {
    if (has_not_a_count(f, j) &&
        (first < 0 || f.not_counts[static_cast<std::size_t>(j)].front().row <
                          f.not_counts[static_cast<std::size_t>(first)].front().row)) {
      first = j;
    }
  }
  if (first < 0) {
    return std::nullopt;
  }
  const auto column = static_cast<std::size_t>(first);
  return on_line(line_of(f, f.not_counts[column].front().row)) + f.not_a_count_reason[column];
}

std::optional<std::string> bad_covariates(const MarkFile& f, Index covariates) {
  if (covariates < 0 || covariates > f.g0 - 1) {
    return " The number of covariates must be between 0 and " + std::to_string(f.g0 - 1);
  }
  return first_not_a_count(f, f.g0 - covariates);
}

}  // namespace

Expected<CountMatrix> mark_group_counts(const MarkFile& f, Index covariates) {
  if (auto error = bad_covariates(f, covariates)) {
    return Error{std::move(*error)};
  }
  return CountMatrix(f.counts.leftCols(f.g0 - covariates));
}

Expected<CountMatrix> mark_group_counts(MarkFile&& f, Index covariates) {
  if (auto error = bad_covariates(f, covariates)) {
    return Error{std::move(*error)};
  }
  if (covariates == 0) {
    return std::move(f.counts);  // no second copy of the counts
  }
  return CountMatrix(f.counts.leftCols(f.g0 - covariates));
}

Index plain_covariates(const MarkFile& f) {
  for (Index j = 1; j < f.g0; ++j) {  // the leftmost column that cannot be counts
    if (has_not_a_count(f, j)) {
      return f.g0 - j;
    }
  }
  return 0;
}

std::optional<std::string> layout_warning(const MarkFile& f, Index covariates) {
  const Index g = f.g0 - covariates;
  if (g < 2 || f.counts.rows() == 0) {
    return std::nullopt;  // the first column is a count whatever the layout
  }
  // The largest magnitude of each column, counts and other values alike.
  std::vector<double> largest(static_cast<std::size_t>(g), 0.0);
  for (Index j = 0; j < g; ++j) {
    auto& top = largest[static_cast<std::size_t>(j)];
    Count count_top = 0;
    for (Index i = 0; i < f.counts.rows(); ++i) {
      const Count v = f.counts(i, j);
      // |v| without overflow: the reader holds no -2^63.
      count_top = std::max(count_top, v < 0 ? -v : v);
    }
    top = static_cast<double>(count_top);
    if (has_not_a_count(f, j)) {
      for (const auto& v : f.not_counts[static_cast<std::size_t>(j)]) {
        top = std::max(top, std::abs(v.value));
      }
    }
  }
  const auto advice = [&](Index j) {
    return " If it is an individual covariate, give " + std::to_string(f.g0 - j) + " covariate column(s).";
  };
  const auto taken = [&](Index j) {
    return " Value " + std::to_string(j + 1) + " after each history, taken as the counts of group " +
           std::to_string(j + 1) + ", looks like a measurement: ";
  };
  for (Index j = 1; j < g; ++j) {
    if (has_not_a_count(f, j)) {
      const auto& first = f.not_counts[static_cast<std::size_t>(j)].front();
      return taken(j) + "it holds " + num2str(first.value) + " on the line :" + std::to_string(line_of(f, first.row)) +
             ", which is not a number of animals." + advice(j);
    }
    const double top = largest[static_cast<std::size_t>(j)];
    if (largest[0] <= 1 && top > 1) {
      return taken(j) + "it reaches " + num2str(top) +
             " where the first column holds one animal a line (its values are -1, 0 and 1)." + advice(j);
    }
    double others = 0;
    for (Index k = 0; k < g; ++k) {
      if (k != j) {
        others = std::max(others, largest[static_cast<std::size_t>(k)]);
      }
    }
    if (top > 10 * std::max(others, 1.0)) {
      return taken(j) + "it reaches " + num2str(top) + ", more than ten times the largest count of the other groups (" +
             num2str(others) + ")." + advice(j);
    }
  }
  return std::nullopt;
}

VerifyReport verify_mark(const std::filesystem::path& path) {
  auto bytes = detail::read_file_bytes(path);
  if (!bytes) {
    return VerifyReport{{}, Error{bytes.error()}};
  }
  return verify_mark_text(*bytes);
}

VerifyReport verify_mark_text(std::string_view bytes) {
  VerifyReport report;
  const auto text = detail::decode_text(std::string(bytes));
  if (!text) {
    report.status = Error{text.error()};
    return report;
  }
  MarkChecker checker;
  std::vector<std::string> labels;
  if (auto failure = scan_mark(*text, checker, labels)) {
    report.status = Error{std::move(failure->message)};
  } else {
    checker.finish();
  }
  report.warnings = std::move(checker.warnings);
  return report;
}

}  // namespace tallix::data
