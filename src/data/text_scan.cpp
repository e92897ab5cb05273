#include "data/text_scan.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

namespace tallix::data::detail {

namespace fs = std::filesystem;

Expected<std::string> read_file_bytes(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    return Error{" Cannot open the file " + path.string()};
  }
  if (!fs::is_regular_file(status)) {
    return Error{" Cannot read " + path.string() + ": it is not a regular file"};
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return Error{" Cannot open the file " + path.string() + ": " + std::strerror(errno)};
  }
  std::string bytes;
  try {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) {
      bytes.reserve(static_cast<std::size_t>(size));
    }
    // Read to the end rather than trusting the size: the file may change under us.
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
      bytes.append(block, got);
    }
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return Error{" Cannot read " + path.string() + ": the file is too large for the memory"};
  } catch (const std::length_error&) {
    std::fclose(f);
    return Error{" Cannot read " + path.string() + ": the file is too large for the memory"};
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    return Error{" Cannot read the file " + path.string()};
  }
  return bytes;
}

std::string_view LineWalker::next() {
  const std::size_t nl = m_rest.find('\n');
  std::string_view line = m_rest.substr(0, nl);
  if (nl == std::string_view::npos) {
    m_rest = {};
    m_done = true;
  } else {
    m_rest.remove_prefix(nl + 1);
    m_done = m_rest.empty();
  }
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  ++m_line;
  return line;
}

std::string_view take_token(std::string_view& line) {
  line = trim_leading(line);
  std::size_t n = 0;
  while (n < line.size() && !is_blank(line[n])) {
    ++n;
  }
  const std::string_view token = line.substr(0, n);
  line.remove_prefix(n);
  return token;
}

std::string_view trim_leading(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) {
    ++i;
  }
  return s.substr(i);
}

bool is_all_blank(std::string_view s) {
  for (char c : s) {
    if (!is_blank(c) && c != '\n') {
      return false;
    }
  }
  return true;
}

namespace {

// from_chars takes no leading "+"; accept one when a digit or a point follows, as a
// hand-written file may carry it.
std::string_view drop_plus(std::string_view token) {
  if (token.size() >= 2 && token[0] == '+' && token[1] != '-' && token[1] != '+') {
    return token.substr(1);
  }
  return token;
}

// Most values in data files are a few digits long: read those directly. Up to 18 digits
// cannot overflow 64 bits; longer tokens and anything else go to from_chars.
bool parse_short_integer(std::string_view token, std::int64_t& value) {
  const bool negative = !token.empty() && token[0] == '-';
  const std::size_t start = negative ? 1 : 0;
  if (token.size() <= start || token.size() - start > 18) {
    return false;
  }
  std::int64_t v = 0;
  for (std::size_t i = start; i < token.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(token[i]) - unsigned{'0'};
    if (d > 9) {
      return false;
    }
    v = v * 10 + d;
  }
  value = negative ? -v : v;
  return true;
}

// A token is a number only when from_chars used all of it.
NumberStatus status_of(std::string_view token, std::from_chars_result r) {
  if (token.empty() || r.ptr != token.data() + token.size()) {
    return NumberStatus::not_a_number;
  }
  if (r.ec == std::errc::result_out_of_range) {
    return NumberStatus::out_of_range;
  }
  return r.ec == std::errc() ? NumberStatus::ok : NumberStatus::not_a_number;
}

}  // namespace

ParsedInteger parse_integer(std::string_view token) {
  token = drop_plus(token);
  ParsedInteger r;
  if (parse_short_integer(token, r.value)) {
    r.status = NumberStatus::ok;
    return r;
  }
  r.status = status_of(token, std::from_chars(token.data(), token.data() + token.size(), r.value));
  return r;
}

ParsedNumber parse_number(std::string_view token) {
  token = drop_plus(token);
  ParsedNumber r;
  std::int64_t whole = 0;
  // Up to 15 digits a whole number converts to double exactly.
  if (token.size() <= 15 && parse_short_integer(token, whole)) {
    r.value = static_cast<double>(whole);
    r.status = NumberStatus::ok;
    return r;
  }
  r.status =
      status_of(token, std::from_chars(token.data(), token.data() + token.size(), r.value, std::chars_format::general));
  return r;
}

std::string shown(std::string_view token) {
  constexpr std::size_t k_max_shown = 24;
  std::string out;
  for (std::size_t i = 0; i < token.size() && i < k_max_shown; ++i) {
    const auto c = static_cast<unsigned char>(token[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (token.size() > k_max_shown) {
    out += "...";
  }
  return out;
}

}  // namespace tallix::data::detail
