// SPDX-License-Identifier: GPL-3.0-or-later
// Files as other programs save them: byte-order marks, UTF-16, the three kinds of line
// end, and binary content, through both readers and both verifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/mark.hpp"
#include "data/text_scan.hpp"
#include "data/verdane.hpp"
#include "test_util.hpp"

namespace tallix::data {
namespace {

std::filesystem::path fixture(const std::string& name) {
  return test::source_dir() / "tests" / "data" / "encodings" / name;
}

// small.inp and small.rh saved with a UTF-8 byte-order mark, as UTF-16 LE (with CR LF)
// and BE, and with old-Mac CR line ends; the MARK file has accents in its first comment.
const std::vector<std::string> k_copies = {"", "_bom", "_utf16le", "_utf16be", "_cr"};

TEST(Encodings, EveryCopyOfAMarkFileReadsAndVerifiesLikeThePlainFile) {
  const auto plain = read_mark(fixture("small.inp"));
  ASSERT_TRUE(plain.ok()) << plain.error();
  ASSERT_EQ(plain->n(), 3);
  const HistoryMatrix X = test::histories({"0110", "1011", "0011"});
  EXPECT_EQ(plain->X, X);
  for (const std::string& copy : k_copies) {
    SCOPED_TRACE(copy);
    const auto f = read_mark(fixture("small" + copy + ".inp"));
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(f->X, plain->X);
    EXPECT_EQ(f->counts, plain->counts);
    EXPECT_EQ(f->line_of_row.all(), (std::vector<Index>{2, 3, 5}));
    const VerifyReport r = verify_mark(fixture("small" + copy + ".inp"));
    EXPECT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
  }
}

TEST(Encodings, EveryCopyOfAVerdaneFileReadsAndVerifiesLikeThePlainFile) {
  const auto plain = read_verdane(fixture("small.rh"));
  ASSERT_TRUE(plain.ok()) << plain.error();
  ASSERT_EQ(infer_occasions(*plain), 4);
  for (const std::string& copy : k_copies) {
    SCOPED_TRACE(copy);
    const auto t = read_verdane(fixture("small" + copy + ".rh"));
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t->table, plain->table);
    EXPECT_EQ(t->line_of_row, (std::vector<Index>{4, 5, 6}));
    const VerifyReport r = verify_verdane(fixture("small" + copy + ".rh"));
    EXPECT_TRUE(r.ok()) << r.error();
  }
}

// A copy of dipper with CR line ends once read as one history out of 294.
TEST(Encodings, OldMacLineEndsLoseNoHistory) {
  std::string cr;
  for (char c : test::read_bytes(test::example("dipper.inp"))) {
    if (c != '\r') {
      cr += c == '\n' ? '\r' : c;
    }
  }
  const auto f = parse_mark(cr);
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(f->n(), 294);
  EXPECT_EQ(f->X, read_mark(test::example("dipper.inp"))->X);
  EXPECT_TRUE(verify_mark_text(cr).ok());
}

TEST(DecodeText, MarksLineEndsAndBinaryContent) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // the decoded text, or the message
    bool ok;
  };
  const std::vector<Case> cases = {
      {"LF, CR LF and CR mixed", "a\nb\r\nc\rd", "a\nb\nc\nd", true},
      {"CR CR LF is two line ends", "a\r\r\nb", "a\n\nb", true},
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "a",
       "a", true},
      {"UTF-8 mark only at the start", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF", true},
      {"UTF-16 LE with accent",
       std::string("\xFF\xFE"
                   "a\0\xE9\0\r\0\n\0",
                   10),
       "a\xC3\xA9\n", true},
      {"UTF-16 BE surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80", true},
      {"UTF-16 lone surrogate", std::string("\xFE\xFF\xDC\x00\0a", 6),
       "\xEF\xBF\xBD"
       "a",
       true},
      {"DOS end-of-file mark", "a\r\n\x1A", "a\n", true},
      {"tab, vertical tab, form feed", "a\tb\vc\fd", "a\tb\vc\fd", true},
      {"LF alone, accents", "0110 1;\n\xC3\xA9\n", "0110 1;\n\xC3\xA9\n", true},
      {"NUL", std::string("a\nb\0", 4), " The file is not a text file: it holds a NUL byte on line 2", false},
      {"UTF-16 without its mark", std::string("1\0\n\0", 4),
       " The file is not a text file: it holds a NUL byte on line 1", false},
      {"control byte", "a\r\rb\x1B", " The file is not a text file: it holds the control byte 0x1B on line 3", false},
      {"NUL in UTF-16", std::string("\xFF\xFE\n\0\0\0", 6),
       " The file is not a text file: it holds a NUL byte on line 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = detail::decode_text(c.bytes);
    ASSERT_EQ(t.ok(), c.ok);
    EXPECT_EQ(t.ok() ? *t : t.error(), c.text);
    // A file is read in place exactly when decoding would leave it as it is.
    EXPECT_EQ(detail::is_plain_text(c.bytes), c.ok && *t == c.bytes);
  }
}

// Every byte value, at the ends and in the middle of blocks that the check reads several
// bytes at a time: read in place exactly when decoding would leave the text as it is.
TEST(DecodeText, EveryByteIsReadInPlaceExactlyWhenDecodingKeepsIt) {
  for (int c = 0; c < 256; ++c) {
    for (const std::size_t at : {0, 7, 15, 16, 31, 40, 47}) {
      std::string bytes(48, 'a');
      bytes[at] = static_cast<char>(c);
      SCOPED_TRACE(std::to_string(c) + " at " + std::to_string(at));
      const auto t = detail::decode_text(bytes);
      EXPECT_EQ(detail::is_plain_text(bytes), t.ok() && *t == bytes);
    }
  }
}

}  // namespace
}  // namespace tallix::data
