// SPDX-License-Identifier: GPL-3.0-or-later
// Low-level helpers shared by the readers and verifiers of data files: mapping a file,
// walking its lines, and reading one blank-separated token as a number. Internal to the
// data subsystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/expected.hpp"
#include "common/types.hpp"

namespace tallix::data::detail {

// Reading a large file takes long enough for a user to stop it: the loops over its
// bytes and lines look at the stop flag of the thread (common/stop.hpp) now and then and
// throw Cancelled when it is set. The reader then returns nothing; what the caller held
// is untouched. Without a flag (the terminal program) they never stop.
constexpr std::size_t k_bytes_between_polls = std::size_t{1} << 20;
constexpr Index k_lines_between_polls = 4096;

// Blanks inside a line: space, tab, carriage return, vertical tab, form feed.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The whole content of a regular file. Fails with a message naming the file when it does
// not exist, is not a regular file (a folder, a device or a pipe could block or never
// end), cannot be read, or does not fit in memory.
Expected<std::string> read_file_bytes(const std::filesystem::path& path);

class MappedFile;

// The text of a data file as the readers and verifiers take it, from the file's bytes:
//  - a UTF-8 byte-order mark at the start is dropped;
//  - UTF-16 with its byte-order mark (little or big endian) is decoded to UTF-8 (an
//    unpaired surrogate becomes U+FFFD);
//  - every line end, CR LF, LF or a lone CR (old Mac files), becomes one LF, so that line
//    numbers count the lines an editor shows;
//  - one or more Ctrl-Z bytes at the very end (an old DOS end-of-file mark) are dropped.
// Bytes 0x80 and above are kept as they are (accents in comments, whatever the encoding).
// Fails with " The file is not a text file: ..." (naming the byte and its line) on a NUL
// byte or another control character than tab, vertical tab and form feed: a binary file,
// or UTF-16 without its byte-order mark, is refused rather than read as junk.
Expected<std::string> decode_text(std::string bytes);

// Decodes a file's bytes (decode_text) and hands the text to parse, which returns an
// Expected of its own; a decoding failure is returned as that Expected's error.
template <class Parse>
auto parse_decoded_bytes(std::string bytes, Parse parse) -> decltype(parse(std::string_view{})) {
  const auto text = decode_text(std::move(bytes));
  if (!text) {
    return Error{text.error()};
  }
  return parse(std::string_view(*text));
}

// A regular file mapped read-only into memory: its bytes without a copy. The pages are
// read from the page cache as they are touched; release_before() gives back those
// already read, so that reading a large file never holds all of it.
class MappedFile {
 public:
  // Fails with read_file_bytes's messages.
  static Expected<MappedFile> open(const std::filesystem::path& path);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {m_data, m_size}; }
  // Gives back the whole pages of the mapping before p (a pointer into bytes()); they
  // are read again from the page cache if touched later.
  void release_before(const char* p) const;
  // Unmaps the file now (bytes() is empty afterwards).
  void close();
  // Whether the file lost bytes while it was mapped (truncated by another program, or an
  // I/O error behind a page): what was read from bytes() then holds zeros in their place
  // and must not be used. Reading such a file would otherwise end the program (SIGBUS).
  bool cut() const;

 private:
  MappedFile() = default;
  const char* m_data = nullptr;
  std::size_t m_size = 0;
  int m_slot = -1;  // the mapping's entry among those the SIGBUS handler knows
};

// Whether bytes are text exactly as decode_text would return them (no byte-order mark, no
// carriage return, no control byte, no Ctrl-Z at the end), so that they can be read in
// place. Gives back the pages of `file` as it goes.
bool is_plain_text(std::string_view bytes, const MappedFile* file = nullptr);

// While a reader parses the bytes of a mapped file in place, the mapping it may give back
// pages of: the parse loops call release_read(p) now and then with how far they have
// read (a no-op when no file is mapped or p is not in it). A p behind the last one starts
// a new pass over the file: pages are given back again once it has moved on.
void release_read(const char* p);

// The mapping that release_read() gives pages of on this thread (read_decoded_file sets it).
void set_reading(const MappedFile* file);

// Reads a file as text and hands it to parse, which returns an Expected of its own: a
// file that is plain text (is_plain_text, the usual case) is parsed in place from its
// mapping, never copied; any other is decoded (decode_text) into memory first. A failure
// to read or decode is returned as that Expected's error.
template <class Parse>
auto read_decoded_file(const std::filesystem::path& path, Parse parse) -> decltype(parse(std::string_view{})) {
  auto file = MappedFile::open(path);
  if (!file) {
    return Error{file.error()};
  }
  const auto changed = [&] {
    return Error{" Cannot read the file " + path.string() + ": it changed while it was read"};
  };
  if (is_plain_text(file->bytes(), &*file) && !file->cut()) {
    struct Reading {
      explicit Reading(const MappedFile* f) { set_reading(f); }
      ~Reading() { set_reading(nullptr); }
      Reading(const Reading&) = delete;
      Reading& operator=(const Reading&) = delete;
    } reading(&*file);
    auto parsed = parse(file->bytes());
    if (file->cut()) {
      return changed();
    }
    return parsed;
  }
  std::string bytes(file->bytes());
  if (file->cut()) {
    return changed();
  }
  file->close();
  return parse_decoded_bytes(std::move(bytes), parse);
}


// Walks the lines of a decoded text (LF line ends): each call of next() gives the
// following line without its line feed. A last line without a line feed is still a line;
// a text ending with a line feed has no empty line after it.
class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : m_rest(text) {}
  bool done() const { return m_done; }
  // The next line; precondition: !done().
  std::string_view next();
  // 1-based number of the line last returned by next(), 0 before the first call.
  Index line_number() const { return m_line; }
  // The text after the last line returned.
  std::string_view rest() const { return m_rest; }

 private:
  std::string_view m_rest;
  Index m_line = 0;
  bool m_done = m_rest.empty();
};

// Cuts the next blank-separated token off the front of a line; empty when none is left.
std::string_view take_token(std::string_view& line);

// Removes leading blanks.
std::string_view trim_leading(std::string_view s);

// True when the text holds nothing but blanks and line feeds.
bool is_all_blank(std::string_view s);

enum class NumberStatus { ok, not_a_number, out_of_range };

struct ParsedInteger {
  std::int64_t value = 0;
  NumberStatus status = NumberStatus::not_a_number;
};

// A whole token read as a decimal integer: optional sign ("+" or "-"), then digits only.
// out_of_range when it does not fit in 64 bits.
ParsedInteger parse_integer(std::string_view token);

struct ParsedNumber {
  double value = 0;
  NumberStatus status = NumberStatus::not_a_number;
};

// A whole token read as a decimal number ("12", "-3", "+0.5", ".25", "1e3", "NaN", "Inf").
// out_of_range when its magnitude overflows a double.
ParsedNumber parse_number(std::string_view token);

// A token as a message may quote it: at most 24 characters (then "..."), every byte that
// is not printable ASCII shown as "?", so that binary junk never reaches a message box.
std::string shown(std::string_view token);

}  // namespace tallix::data::detail
