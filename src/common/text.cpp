// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text.hpp"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace tallix {

namespace {

// The "C" locale, made once: numbers are written with a decimal point and no thousands
// separator whatever locale the process runs under (a desktop program takes LC_NUMERIC
// from the environment, and a German or French one would write "0,25").
locale_t c_locale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Makes the "C" locale the current thread's locale for the scope's lifetime.
class CLocaleScope {
 public:
  CLocaleScope() : m_previous(::uselocale(c_locale())) {}
  ~CLocaleScope() { ::uselocale(m_previous); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

// printf into a std::string with one double or one long long argument, in the "C"
// locale.
template <typename T>
std::string printf_one(const std::string& conversion, T value) {
  const CLocaleScope c_numbers;
  char stack[128];
  int n = std::snprintf(stack, sizeof stack, conversion.c_str(), value);
  if (n < 0) {
    return {};
  }
  if (static_cast<size_t>(n) < sizeof stack) {
    return std::string(stack, static_cast<size_t>(n));
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string special_text(double x) {
  if (std::isnan(x)) {
    return "NaN";
  }
  return x > 0 ? "Inf" : "-Inf";
}

// One conversion of a format: "%[flags][width][.precision]conv".
struct Conversion {
  std::string flags;
  std::string width;      // digits, may be empty
  std::string precision;  // with its '.', may be empty
  char conv = 'd';
};

std::string pad(std::string text, const Conversion& c) {
  const size_t width = c.width.empty() ? 0 : static_cast<size_t>(std::stoul(c.width));
  if (text.size() >= width) {
    return text;
  }
  const bool left = c.flags.find('-') != std::string::npos;
  return left ? text + std::string(width - text.size(), ' ') : std::string(width - text.size(), ' ') + text;
}

bool is_whole(double x) { return std::isfinite(x) && std::floor(x) == x && std::abs(x) < 9.2e18; }

std::string convert(const Conversion& c, double x) {
  if (!std::isfinite(x)) {
    return pad(special_text(x), c);
  }
  switch (c.conv) {
    case 'd':
    case 'i':
    case 'u':
      if (is_whole(x)) {
        return printf_one("%" + c.flags + c.width + c.precision + "lld", static_cast<long long>(x));
      }
      return printf_one("%" + c.flags + c.width + "e", x);
    case 'x':
    case 'X':
    case 'o':
    case 'c':
      if (is_whole(x)) {
        return printf_one("%" + c.flags + c.width + c.precision + "ll" + c.conv, static_cast<long long>(x));
      }
      return printf_one("%" + c.flags + c.width + "e", x);
    case 's':
      return pad(num2str(x), c);
    default:  // f F e E g G a A
      return printf_one("%" + c.flags + c.width + c.precision + c.conv, x);
  }
}

// Splits a format into literal pieces and conversions. pieces[k] is the literal text
// before conversion k; pieces.back() is the text after the last conversion.
struct ParsedFormat {
  std::vector<std::string> pieces;
  std::vector<Conversion> conversions;
};

ParsedFormat parse(std::string_view f) {
  ParsedFormat p;
  std::string literal;
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      literal += f[i++];
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      literal += '%';
      i += 2;
      continue;
    }
    Conversion c;
    size_t j = i + 1;
    while (j < f.size() && std::string_view("-+ #0").find(f[j]) != std::string_view::npos) {
      c.flags += f[j++];
    }
    while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) {
      c.width += f[j++];
    }
    if (j < f.size() && f[j] == '.') {
      c.precision += f[j++];
      while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) {
        c.precision += f[j++];
      }
    }
    // Length modifiers carry no meaning for doubles.
    while (j < f.size() && std::string_view("hlLqjzt").find(f[j]) != std::string_view::npos) {
      ++j;
    }
    if (j >= f.size() || std::string_view("diuxXocsfFeEgGaA").find(f[j]) == std::string_view::npos) {
      // Not a conversion: keep the text as it stands.
      literal += std::string(f.substr(i, j - i));
      i = j;
      continue;
    }
    c.conv = f[j];
    p.pieces.push_back(std::move(literal));
    literal.clear();
    p.conversions.push_back(std::move(c));
    i = j + 1;
  }
  p.pieces.push_back(std::move(literal));
  return p;
}

}  // namespace

std::string num2str(double x) {
  if (!std::isfinite(x)) {
    return special_text(x);
  }
  if (std::floor(x) == x) {
    return printf_one("%.0f", x == 0.0 ? 0.0 : x);
  }
  const int digits = std::max(static_cast<int>(std::floor(std::log10(std::abs(x)))) + 5, 5);
  return printf_one("%." + std::to_string(digits) + "g", x);
}

std::string format_values(std::string_view format, std::span<const double> values) {
  const ParsedFormat p = parse(format);
  std::string out;
  if (p.conversions.empty()) {
    return p.pieces.front();
  }
  size_t v = 0;
  if (values.empty()) {
    return p.pieces.front();
  }
  while (v < values.size()) {
    for (size_t k = 0; k < p.conversions.size(); ++k) {
      out += p.pieces[k];
      if (v == values.size()) {
        return out;
      }
      out += convert(p.conversions[k], values[v++]);
    }
    out += p.pieces.back();
  }
  return out;
}

std::string format_values(std::string_view format, std::initializer_list<double> values) {
  return format_values(format, std::span<const double>(values.begin(), values.size()));
}

std::string_view trim_trailing(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n' || text[n - 1] == '\r' ||
                   text[n - 1] == '\0' || text[n - 1] == '\v' || text[n - 1] == '\f')) {
    --n;
  }
  return text.substr(0, n);
}

std::string join_trimmed(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (auto piece : pieces) {
    out += trim_trailing(piece);
  }
  return out;
}

std::optional<double> parse_number(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace tallix
