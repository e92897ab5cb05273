// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history_writers.hpp"

#include <cassert>

#include "common/file_write.hpp"
#include "data/int_text.hpp"

namespace tallix::data {

namespace {

using detail::append_count;
using detail::append_int;

// A history as one character per occasion; only valid when every site is below 10.
bool one_digit_sites(const HistoryMatrix& X) { return X.size() == 0 || X.maxCoeff() <= 9; }

// Callers check one_digit_sites first: a site of 10 or more would not come out as a digit and
// would shift the later occasions.
void append_digits(std::string& out, const HistoryMatrix& X, Index i) {
  for (Index t = 0; t < X.cols(); ++t) {
    out += static_cast<char>('0' + X(i, t));
  }
}

// Every count, including the last, is followed by a blank, so counts 12 and 7 give "12 7 ;\r\n".
void append_counts_line_end(std::string& out, const CountMatrix& effX, Index i) {
  for (Index j = 0; j < effX.cols(); ++j) {
    append_count(out, effX(i, j));
    out += ' ';
  }
  out += ";\r\n";
}

// When the format is refused, its message is returned and nothing is written; only produced bytes
// reach write_file_atomic.
Status write_or_error(const std::filesystem::path& path, const Expected<std::string>& bytes) {
  if (!bytes) {
    return Error{bytes.error()};
  }
  return write_file_atomic(path, *bytes);
}

}  // namespace

std::string verdane_text(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  std::string out;
  // The reservation is only a size hint: 16 bytes for the header, then per row two bytes per
  // occasion, four per count and the line end. Longer numbers just make the string grow.
  out.reserve(static_cast<size_t>(16 + X.rows() * (2 * X.cols() + 4 * effX.cols() + 1)));
  append_int(out, X.rows());
  out += ' ';
  // The second header number adds occasions and groups, so K = 5 and g = 2 give "N 7".
  append_int(out, X.cols() + effX.cols());
  out += "\n$\n$\n";
  for (Index i = 0; i < X.rows(); ++i) {
    for (Index t = 0; t < X.cols(); ++t) {
      append_int(out, X(i, t));
      out += ' ';
    }
    for (Index j = 0; j < effX.cols(); ++j) {
      append_count(out, effX(i, j));
      out += ' ';
    }
    out += '\n';
  }
  return out;
}

Expected<std::string> mark_text(const HistoryMatrix& X, const CountMatrix& effX, const std::string& letters,
                                const std::vector<std::string>& group_names) {
  assert(X.rows() == effX.rows());
  // Letters are used only when every site has one. With letters "AB" and a largest site of 2 they
  // are used; with a largest site of 3 the digit rule below applies. An empty matrix always fits.
  const bool as_letters =
      !letters.empty() && (X.size() == 0 || X.maxCoeff() <= static_cast<int>(letters.size()));
  if (!as_letters && !one_digit_sites(X)) {
    return Error{" MARK format needs site numbers below 10."};
  }
  std::string out;
  out.reserve(static_cast<size_t>(X.rows() * (X.cols() + 4 * effX.cols() + 5)));
  for (std::size_t j = 0; j < group_names.size(); ++j) {
    std::string name;
    for (char c : group_names[j]) {
      if (c == '/' && !name.empty() && name.back() == '*') {
        continue;  // "*/" would close the comment
      }
      if (c != ';' && c != '\n' && c != '\r') {
        name += c;
      }
    }
    // A name that ends up empty gives no line, but the next group still carries its own number j +
    // 1.
    if (!name.empty()) {
      out += "/* glabel(" + std::to_string(j + 1) + ")=" + name + "; */\r\n";
    }
  }
  for (Index i = 0; i < X.rows(); ++i) {
    if (as_letters) {
      for (Index t = 0; t < X.cols(); ++t) {
        const int s = X(i, t);
        // Site 0 stays "0" and site s takes letters[s - 1], so s = 2 with "AC" writes 'C'.
        out += s == 0 ? '0' : letters[static_cast<std::size_t>(s - 1)];
      }
    } else {
      append_digits(out, X, i);
    }
    out += "  ";
    append_counts_line_end(out, effX, i);
  }
  return out;
}

Expected<std::string> release_text(Index g, const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  if (!one_digit_sites(X)) {
    return Error{" RELEASE format needs site numbers below 10."};
  }
  std::string out = "PROC TITLE FICHIER RELEASE;\r\nPROC CHMATRIX OCCASIONS=";
  // The 64 bytes cover the two header lines and stop line, plus 24 bytes per GLABEL line.
  out.reserve(static_cast<size_t>(64 + X.rows() * (X.cols() + 4 * effX.cols() + 4) + 24 * g));
  append_int(out, X.cols());
  out += " GROUPS=";
  append_int(out, g);
  out += ";\r\n";
  for (Index i = 0; i < X.rows(); ++i) {
    append_digits(out, X, i);
    out += ' ';
    append_counts_line_end(out, effX, i);
  }
  // Labels are 1-based and are always GROUPj. Rows still write every column of effX, whatever g
  // is.
  for (Index j = 1; j <= g; ++j) {
    out += "GLABEL(";
    append_int(out, j);
    out += ")=GROUP";
    append_int(out, j);
    out += ";\r\n";
  }
  out += "PROC STOP;\r\n";
  return out;
}

// verdane_text never fails, so its bytes go straight to the write.
Status w_verdane(const std::filesystem::path& path, const HistoryMatrix& X, const CountMatrix& effX) {
  return write_file_atomic(path, verdane_text(X, effX));
}

Status w_mark(const std::filesystem::path& path, const HistoryMatrix& X, const CountMatrix& effX,
              const std::string& letters, const std::vector<std::string>& group_names) {
  return write_or_error(path, mark_text(X, effX, letters, group_names));
}

Status w_release(const std::filesystem::path& path, Index g, const HistoryMatrix& X, const CountMatrix& effX) {
  return write_or_error(path, release_text(g, X, effX));
}

}  // namespace tallix::data
