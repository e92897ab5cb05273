// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/text_scan.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

#include "common/stop.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallix::data::detail {

namespace fs = std::filesystem;

namespace {

// Opens a regular file for reading. Fails with a message naming the file when it does not
// exist, is not a regular file (a folder, a device or a pipe could block or never end) or
// cannot be opened.
Expected<int> open_regular_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    return Error{" Cannot open the file " + path.string()};
  }
  if (!fs::is_regular_file(status)) {
    return Error{" Cannot read " + path.string() + ": it is not a regular file"};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Error{" Cannot open the file " + path.string() + ": " + std::strerror(errno)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since the check above
    ::close(fd);
    return Error{" Cannot read the file " + path.string()};
  }
  return fd;
}

// A mapped file that another program truncates while it is read: touching a page past its
// new end raises SIGBUS, which would end the program (an I/O error behind a page does the
// same). The mappings being read are registered here; the handler puts zero pages in
// place of the lost part of a registered mapping and marks it cut, so that the read goes
// on over zeros and its result is then refused (MappedFile::cut()). A fault anywhere else
// goes to the handler that was there before, or ends the program as it would have.
constexpr int k_guarded_slots = 64;
struct GuardedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
GuardedRange g_guarded[k_guarded_slots];
struct sigaction g_previous_sigbus {};

void on_sigbus(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedRange& range : g_guarded) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = range.end.load(std::memory_order_acquire);
    if (begin != 0 && at >= begin && at < end) {
      // From the faulting page to the end of the mapping: zero pages, read-only. The
      // mapping's munmap removes them with it.
      const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
      const std::uintptr_t from = at & ~(page - 1);
      void* p =
          ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (p != MAP_FAILED) {
        range.cut.store(true, std::memory_order_release);
        return;  // the access is made again, over a zero page
      }
      break;
    }
  }
  if ((g_previous_sigbus.sa_flags & SA_SIGINFO) != 0 && g_previous_sigbus.sa_sigaction != nullptr) {
    g_previous_sigbus.sa_sigaction(signal, info, context);
  } else if (g_previous_sigbus.sa_handler != SIG_DFL && g_previous_sigbus.sa_handler != SIG_IGN) {
    g_previous_sigbus.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // the access is made again and ends the program
  }
}

// Registers a mapping; the slot to release, or -1 when every slot is taken (the read is
// then unguarded, as it was before the guard).
int guard_range(const char* data, std::size_t size) {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = on_sigbus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &g_previous_sigbus) == 0;
  }();
  if (!installed) {
    return -1;
  }
  for (int k = 0; k < k_guarded_slots; ++k) {
    std::uintptr_t free = 0;
    if (g_guarded[k].begin.compare_exchange_strong(free, std::uintptr_t{1}, std::memory_order_acq_rel)) {
      g_guarded[k].cut.store(false, std::memory_order_relaxed);
      g_guarded[k].end.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_release);
      g_guarded[k].begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
      return k;
    }
  }
  return -1;
}

void unguard_range(int slot) {
  if (slot >= 0) {
    g_guarded[slot].end.store(0, std::memory_order_release);
    g_guarded[slot].begin.store(0, std::memory_order_release);
  }
}

}  // namespace

Expected<MappedFile> MappedFile::open(const fs::path& path) {
  const auto fd = open_regular_file(path);
  if (!fd) {
    return Error{fd.error()};
  }
  struct stat st {};
  ::fstat(*fd, &st);
  MappedFile file;
  file.m_size = static_cast<std::size_t>(st.st_size);
  if (file.m_size > 0) {
    void* p = ::mmap(nullptr, file.m_size, PROT_READ, MAP_PRIVATE, *fd, 0);
    if (p == MAP_FAILED) {
      const int error = errno;
      ::close(*fd);
      return Error{" Cannot read " + path.string() +
                   (error == ENOMEM ? std::string(": the file is too large for the memory")
                                    : ": " + std::string(std::strerror(error)))};
    }
    file.m_data = static_cast<const char*>(p);
    file.m_slot = guard_range(file.m_data, file.m_size);
    // Read front to back: the kernel reads ahead.
    ::madvise(p, file.m_size, MADV_SEQUENTIAL);
  }
  ::close(*fd);  // the mapping keeps the file
  return file;
}

bool MappedFile::cut() const { return m_slot >= 0 && g_guarded[m_slot].cut.load(std::memory_order_acquire); }

MappedFile::MappedFile(MappedFile&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_slot(other.m_slot) {
  other.m_data = nullptr;
  other.m_size = 0;
  other.m_slot = -1;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    close();
    m_data = other.m_data;
    m_size = other.m_size;
    m_slot = other.m_slot;
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_slot = -1;
  }
  return *this;
}

MappedFile::~MappedFile() { close(); }

void MappedFile::close() {
  if (m_data != nullptr) {
    unguard_range(m_slot);
    ::munmap(const_cast<char*>(m_data), m_size);
  }
  m_data = nullptr;
  m_size = 0;
  m_slot = -1;
}

void MappedFile::release_before(const char* p) const {
  if (m_data == nullptr || p <= m_data || p > m_data + m_size) {
    return;
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = static_cast<std::size_t>(p - m_data) / page * page;
  if (bytes > 0) {
    ::madvise(const_cast<char*>(m_data), bytes, MADV_DONTNEED);
  }
}

namespace {

thread_local const MappedFile* t_reading = nullptr;
thread_local const char* t_released = nullptr;  // how far t_reading was given back

// Pages are given back in steps of this many bytes.
constexpr std::size_t k_release_step = std::size_t{8} << 20;

}  // namespace

void set_reading(const MappedFile* file) {
  t_reading = file;
  t_released = file != nullptr ? file->bytes().data() : nullptr;
}

void release_read(const char* p) {
  if (t_reading == nullptr) {
    return;
  }
  const std::string_view bytes = t_reading->bytes();
  if (p < bytes.data() || p > bytes.data() + bytes.size()) {
    return;
  }
  if (p < t_released) {  // a new pass from the start: give back behind it from now on
    t_released = bytes.data();
  } else if (p >= t_released + k_release_step) {
    t_reading->release_before(p);
    t_released = p;
  }
}

bool is_plain_text(std::string_view bytes, const MappedFile* file) {
  if (bytes.empty()) {
    return true;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
      bytes.back() == '\x1A') {
    return false;
  }
  // A step at a time, the stop flag and the pages read looked at between steps; 16 bytes
  // at once where the processor has vector instructions, without a branch per byte.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t at = 0;
  while (at < n) {
    throw_if_stop_requested();
    const std::size_t step_end = std::min(n, at + k_release_step);
    unsigned bad = 0;
#if defined(__SSE2__)
    // Control bytes: c <= 0x1F (unsigned) but not 9 to 12 (tab, line feed, vertical tab,
    // form feed; the carriage return 13 is one), and DEL.
    const __m128i x1f = _mm_set1_epi8(0x1F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i three = _mm_set1_epi8(3);
    const __m128i del = _mm_set1_epi8(0x7F);
    __m128i any = _mm_setzero_si128();
    for (; at + 16 <= step_end; at += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, x1f), v);
      const __m128i from9 = _mm_sub_epi8(v, nine);
      const __m128i allowed = _mm_cmpeq_epi8(_mm_min_epu8(from9, three), from9);
      any = _mm_or_si128(any, _mm_or_si128(_mm_andnot_si128(allowed, control), _mm_cmpeq_epi8(v, del)));
    }
    bad |= static_cast<unsigned>(_mm_movemask_epi8(any));
#endif
    for (; at < step_end; ++at) {
      const unsigned c = p[at];
      bad |= static_cast<unsigned>(c < 0x20 && (c < 9 || c > 12)) | static_cast<unsigned>(c == 0x7F);
    }
    if (file != nullptr) {
      file->release_before(bytes.data() + at);
    }
    if (bad != 0) {
      return false;
    }
  }
  return true;
}

Expected<std::string> read_file_bytes(const fs::path& path) {
  const auto fd = open_regular_file(path);
  if (!fd) {
    return Error{fd.error()};
  }
  // Closed however the read ends, a stop from outside (Cancelled) too.
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  const std::unique_ptr<std::FILE, Closer> file(::fdopen(*fd, "rb"));
  std::FILE* const f = file.get();
  if (f == nullptr) {
    ::close(*fd);
    return Error{" Cannot open the file " + path.string() + ": " + std::strerror(errno)};
  }
  std::error_code ec;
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
      throw_if_stop_requested();
      bytes.append(block, got);
    }
  } catch (const std::bad_alloc&) {
    return Error{" Cannot read " + path.string() + ": the file is too large for the memory"};
  } catch (const std::length_error&) {
    return Error{" Cannot read " + path.string() + ": the file is too large for the memory"};
  }
  if (std::ferror(f) != 0) {
    return Error{" Cannot read the file " + path.string()};
  }
  return bytes;
}

namespace {

// Appends code point cp as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 code units after the byte-order mark, as UTF-8. A trailing odd byte is dropped.
std::string utf16_to_utf8(std::string_view units, bool big_endian) {
  constexpr std::uint32_t k_replacement = 0xFFFD;
  const std::size_t n = units.size() / 2;
  auto unit = [&](std::size_t k) -> std::uint32_t {
    const auto b0 = static_cast<unsigned char>(units[2 * k]);
    const auto b1 = static_cast<unsigned char>(units[2 * k + 1]);
    return big_endian ? (std::uint32_t{b0} << 8) | b1 : (std::uint32_t{b1} << 8) | b0;
  };
  std::string out;
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, k_replacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string hex_byte(unsigned char c) {
  constexpr char k_digits[] = "0123456789ABCDEF";
  return std::string("0x") + k_digits[c >> 4] + k_digits[c & 0xF];
}

}  // namespace

Expected<std::string> decode_text(std::string bytes) {
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
  } else if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
    const bool big_endian = bytes[0] == '\xFE';
    bytes = utf16_to_utf8(std::string_view(bytes).substr(2), big_endian);
  }
  while (!bytes.empty() && bytes.back() == '\x1A') {
    bytes.pop_back();
  }
  // One pass in place: the text only shrinks (CR LF to LF). A stop from outside is
  // looked for once a mebibyte.
  std::size_t out = 0;
  Index line = 1;
  std::size_t next_poll = 0;
  for (std::size_t in = 0; in < bytes.size(); ++in) {
    if (in >= next_poll) {
      throw_if_stop_requested();
      next_poll = in + k_bytes_between_polls;
    }
    const auto c = static_cast<unsigned char>(bytes[in]);
    if (c == '\r') {
      if (in + 1 < bytes.size() && bytes[in + 1] == '\n') {
        ++in;
      }
      bytes[out++] = '\n';
      ++line;
      continue;
    }
    if (c == '\n') {
      bytes[out++] = '\n';
      ++line;
      continue;
    }
    if ((c < 0x20 && c != '\t' && c != '\v' && c != '\f') || c == 0x7F) {
      return Error{" The file is not a text file: it holds " +
                   (c == 0 ? std::string("a NUL byte") : "the control byte " + hex_byte(c)) + " on line " +
                   std::to_string(line)};
    }
    bytes[out++] = static_cast<char>(c);
  }
  bytes.resize(out);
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
