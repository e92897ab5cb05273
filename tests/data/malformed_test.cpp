// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input: the committed corpus of malformed files and a seeded mutation loop over small
// valid files. Every reader and verifier must end in a clean result or a clear message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/mark.hpp"
#include "data/verdane.hpp"
#include "test_util.hpp"

namespace tallix::data {
namespace {

namespace fs = std::filesystem;

// A message fit for a message box: begins with a blank, short, printable ASCII only.
void expect_clear(const std::string& message) {
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.front(), ' ') << message;
  EXPECT_LT(message.size(), 200u) << message;
  EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << message;
}

// Open (Verdane) as the program does it: read, then split at the inferred occasions.
// Returns the message, or "" when the data load.
std::string open_verdane(const Expected<VerdaneTable>& t) {
  if (!t.ok()) {
    return t.error();
  }
  const Index K = infer_occasions(*t);
  EXPECT_GE(K, 1);
  EXPECT_LE(K, t->nc);
  const auto s = split_verdane(*t, K);
  if (!s.ok()) {
    return s.error();
  }
  EXPECT_EQ(s->X.rows(), t->nh);
  EXPECT_EQ(s->effX.rows(), t->nh);
  EXPECT_TRUE(s->X.size() == 0 || s->X.minCoeff() >= 0);
  return "";
}

// Open (MARK) with no covariate.
std::string open_mark(const Expected<MarkFile>& f) {
  if (!f.ok()) {
    return f.error();
  }
  EXPECT_GE(f->n(), 1);
  EXPECT_EQ(f->counts.rows(), f->n());
  EXPECT_EQ(f->counts.cols(), f->g0);
  EXPECT_EQ(static_cast<Index>(f->line_of_row.size()), f->n());
  EXPECT_GE(f->X.minCoeff(), 0);
  EXPECT_LE(f->X.maxCoeff(), 9);
  const auto counts = mark_group_counts(*f, 0);
  return counts.ok() ? "" : counts.error();
}

// Splits " Error on the line :L, reason" into L and reason; L = 0 for other messages.
std::pair<Index, std::string> line_and_reason(const std::string& message) {
  const std::string prefix = " Error on the line :";
  if (message.rfind(prefix, 0) != 0) {
    return {0, message};
  }
  const std::size_t comma = message.find(", ", prefix.size());
  return {std::stoll(message.substr(prefix.size(), comma - prefix.size())), message.substr(comma + 2)};
}

// The verifiers agree with Open. Verdane: a file that passes loads; a file that Open
// refuses fails, and where Open names a line the verifier names the same file line with
// the same reason. MARK: Verify fails exactly when Open fails whatever the answer to the
// covariate question, with Open's message word for word; values that Open reads only as
// covariates give a warning.
void expect_verifiers_agree(const std::string& verdane_open, const VerifyReport& vv, const Expected<MarkFile>& m,
                            const VerifyReport& vm) {
  if (vv.ok()) {
    EXPECT_EQ(verdane_open, "");
  } else {
    expect_clear(vv.error());
  }
  if (!verdane_open.empty()) {
    ASSERT_FALSE(vv.ok()) << verdane_open;
    // The verifier checks lines one by one and may stop on an earlier line than the
    // reader, which reads a stream of values; on the reader's line it gives its reason.
    const auto [line, reason] = line_and_reason(verdane_open);
    const std::string& verified = vv.error();
    if (line == 1) {
      EXPECT_EQ(verified, " Error at the beginning of the file, bad size. Line 1: " + reason);
    } else if (line > 1) {
      const std::size_t at = verified.find(" of the file): ");
      if (at != std::string::npos) {
        const Index verified_line = std::stoll(verified.substr(verified.rfind("(line ", at) + 6));
        // A value the reader refuses only once the whole table is read and split (a site
        // number out of bounds) may lie before the first line of a wrong length.
        const bool split_problem = reason.find("too large for a site number") != std::string::npos;
        if (!split_problem) {
          EXPECT_LE(verified_line, line) << verdane_open << " / " << verified;
        }
        // A line with the wrong number of values is the verifier's own finding: the
        // reader does not look at lines, its rows may run over two of them.
        const bool wrong_count = verified.find("where the header announces") != std::string::npos;
        if (verified_line == line && !wrong_count) {
          EXPECT_EQ(verified.substr(at + 15), reason) << verdane_open << " / " << verified;
        }
      }
    }
  }

  std::string mark_open;  // Open's message with the most covariates it allows, "" when that loads
  bool strict_fails = false;
  if (!m.ok()) {
    mark_open = m.error();
  } else {
    const auto lenient = mark_group_counts(*m, m->g0 - 1);
    mark_open = lenient.ok() ? "" : lenient.error();
    strict_fails = !mark_group_counts(*m, 0).ok();
  }
  if (mark_open.empty()) {
    EXPECT_TRUE(vm.ok()) << vm.error();
  } else {
    ASSERT_FALSE(vm.ok()) << mark_open;
    expect_clear(vm.error());
    EXPECT_EQ(vm.error(), mark_open);
  }
  bool covariate_warning = false;
  for (const std::string& w : vm.warnings) {
    expect_clear(w);
    if (w.rfind(" The value ", 0) == 0) {
      covariate_warning = true;
    } else if (m.ok() && m->unsampled > 0 && w == unsampled_message(m->unsampled)) {
      continue;  // Open's warning about entries '.'
    } else {
      ADD_FAILURE() << "unexpected warning: " << w;
    }
  }
  if (vm.ok() && m.ok()) {
    EXPECT_EQ(covariate_warning, strict_fails);
    const bool dots = m->unsampled > 0;
    EXPECT_EQ(std::count(vm.warnings.begin(), vm.warnings.end(), dots ? unsampled_message(m->unsampled) : ""),
              dots ? 1 : 0);
  }
}

TEST(MalformedFiles, EveryReaderAndVerifierEndsCleanlyOnTheCorpus) {
  // What Open does with each file: "" when the data load, else a part of the message.
  struct Outcome {
    std::string verdane;
    std::string mark;
  };
  const std::map<std::string, Outcome> expected = {
      {"binary_junk.bin",
       {" The file is not a text file: it holds the control byte 0x03 on line 1",
        " The file is not a text file: it holds the control byte 0x03 on line 1"}},
      {"blank_lines.txt", {" FILE is empty", " FILE is empty"}},
      {"comments.inp", {"is not an integer", ""}},
      {"crlf.inp", {"is not an integer", ""}},
      {"crlf.rh", {"", "has no ';'"}},
      {"empty.txt", {" FILE is empty", " FILE is empty"}},
      {"header_only.rh", {"more than the file holds", "has no ';'"}},
      {"huge_counts.rh", {"", "has no ';'"}},  // the largest 64-bit count is kept
      {"huge_header.rh", {"more than the file holds", "has no ';'"}},
      {"huge_numbers.inp", {"is not an integer", "'1e400' is out of range"}},
      {"huge_numbers.rh", {"'99999999999999999999999' is too large", "has no ';'"}},
      {"lone_cr.inp", {"more than the file holds", ""}},
      {"long_garbage_line.inp", {"the header announces 110 histories of 1 value,", "'x' is not a capture history"}},
      {"long_history.inp",
       {"0 values found where the header announces 1 (1 history of 1 value)",
        "the history has 30000 occasions, more than the 10000 any analysis can use"}},
      {"long_token.rh", {"'111111111111111111111111...' is too large", "has no ';'"}},
      {"mark_as_verdane.rh", {"more than the file holds", ""}},
      {"missing_dollar.rh", {"", "has no ';'"}},
      {"missing_semicolon.inp", {"more than the file holds", "has no ';'"}},
      {"negative_nh.rh", {"the number of histories is negative", "is not a capture history"}},
      {"negative_sites.inp", {"is not an integer", "'-' in the history is not a digit"}},
      {"negative_sites.rh", {"the negative value -1 at occasion 2", "has no ';'"}},
      {"non_integer_counts.inp", {"is not an integer", "the count 1.5 of group 1 is not a whole number"}},
      {"non_integer_sites.inp", {"is not an integer", ""}},  // '.': an occasion not sampled
      {"no_histories.rh", {"", "has no ';'"}},               // a header of 0 histories: no column to infer from
      {"non_integer_sites.rh", {"'0.5' is not an integer", "has no ';'"}},
      {"nul_bytes.inp", {"is not a text file: it holds a NUL byte on line 1", "it holds a NUL byte on line 1"}},
      {"only_comments.inp", {"is not an integer", " FILE is empty"}},
      {"title_line.inp", {"is not an integer", "'European' is not a capture history"}},
      // The last statement, cut short, has no ';': refused rather than lost.
      {"truncated.inp", {"more than the file holds", "has no ';' at its end"}},
      {"truncated.rh", {"the header announces 5 histories of 7 values, more than the file holds", "has no ';'"}},
      {"truncated_mid_count.inp", {"more than the file holds", "has no ';' at its end"}},
      {"unterminated_comment.inp",
       {"the header announces 110 histories of 1 value,", "the comment opened on this line is never closed"}},
      {"verdane_as_mark.inp", {"", "has no ';'"}},
      {"words_in_table.rh", {"'four' is not an integer", "has no ';'"}},
  };
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(test::source_dir() / "tests" / "data" / "malformed")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "add the expected outcome of this corpus file";
    ++seen;

    const auto table = read_verdane(entry.path());
    const auto mark = read_mark(entry.path());
    const std::string verdane_message = open_verdane(table);
    const std::string mark_message = open_mark(mark);
    for (const auto& [message, want] :
         {std::pair{verdane_message, it->second.verdane}, std::pair{mark_message, it->second.mark}}) {
      if (want.empty()) {
        EXPECT_EQ(message, "");
      } else {
        expect_clear(message);
        EXPECT_NE(message.find(want), std::string::npos) << message;
      }
    }
    expect_verifiers_agree(verdane_message, verify_verdane(entry.path()), mark, verify_mark(entry.path()));
  }
  EXPECT_EQ(seen, expected.size());
}

// Small valid files to mutate: a Verdane file with two groups, a MARK file with
// comments and two groups, a CR LF MARK file with a covariate.
const char* const k_seeds[] = {
    "3 7\n$\n$\n1 1 0 1 0 12 7 \n1 0 0 0 0 30 25 \n0 1 1 0 0 -2 -1 \n",
    "/* dipper, two groups */\n1111110 1 0 ;\n1111000 1 0 ;\n/* removed\n on capture */\n1100000 0 -1 ;\n"
    "\n0101100 2 3 ;\n",
    "0120 3 1 0.75;\r\n1002 -1 0 1.5;\r\n/* note */\r\n0011 2 2 -3e1;\r\n",
};

// Bytes that matter to the parsers, drawn more often than arbitrary ones.
const std::string k_alphabet = "0123456789 \t\r\n;$-+.e/*x";

std::string mutate(std::string s, std::mt19937& rng) {
  auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto byte = [&]() -> char {
    return pick(4) == 0 ? static_cast<char>(pick(256)) : k_alphabet[pick(k_alphabet.size())];
  };
  const std::size_t edits = 1 + pick(3);
  for (std::size_t e = 0; e < edits; ++e) {
    switch (pick(5)) {
      case 0:  // flip one byte
        if (!s.empty()) {
          s[pick(s.size())] = byte();
        }
        break;
      case 1:  // insert a few bytes
        s.insert(pick(s.size() + 1), std::string(1 + pick(3), byte()));
        break;
      case 2:  // delete a few bytes
        if (!s.empty()) {
          const std::size_t at = pick(s.size());
          s.erase(at, 1 + pick(4));
        }
        break;
      case 3:  // truncate
        s.resize(pick(s.size() + 1));
        break;
      default: {  // duplicate a piece elsewhere (repeated lines, repeated tokens)
        if (!s.empty()) {
          const std::size_t at = pick(s.size());
          const std::string piece = s.substr(at, 1 + pick(12));
          s.insert(pick(s.size() + 1), piece);
        }
        break;
      }
    }
  }
  return s;
}

TEST(MalformedFiles, SeededMutationsOfValidFilesEndCleanly) {
  std::mt19937 rng(20021105);
  int loaded = 0;
  for (const char* seed : k_seeds) {
    for (int k = 0; k < 2000; ++k) {
      const std::string text = mutate(seed, rng);
      SCOPED_TRACE(::testing::Message() << "mutant: '" << text << "'");
      const auto table = parse_verdane(text);
      const auto mark = parse_mark(text);
      const std::string verdane_message = open_verdane(table);
      const std::string mark_message = open_mark(mark);
      for (const std::string* m : {&verdane_message, &mark_message}) {
        if (!m->empty()) {
          expect_clear(*m);
        }
      }
      loaded += (verdane_message.empty() ? 1 : 0) + (mark_message.empty() ? 1 : 0);
      expect_verifiers_agree(verdane_message, verify_verdane_text(text), mark, verify_mark_text(text));
      if (::testing::Test::HasFailure()) {
        return;  // one mutant's report is enough
      }
    }
  }
  // The loop must reach the parsers' deep paths, not stop at the first bytes.
  // (A statement cut short is refused, not skipped: fewer mutants load than when a line
  // without ";" was passed over.)
  EXPECT_GT(loaded, 700);
}

}  // namespace
}  // namespace tallix::data
