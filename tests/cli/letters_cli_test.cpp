// SPDX-License-Identifier: GPL-3.0-or-later
// A MARK file that writes its three states as letters, from tallix-cli: it opens, runs the
// multistate tests and the JMV/AS test as the same file written with digits, and is
// written back with its letters.
#include <gtest/gtest.h>

#include "cli/cli.hpp"
#include "cli_run.hpp"
#include "test_util.hpp"

namespace tallix::cli {
namespace {

// The listings after the data summary (which names the file).
std::string after_summary(const std::string& out) {
  const auto at = out.find("#### Test 3G\n");
  return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(CliLetters, AThreeStateLetterFileRunsTheMultisiteTestsAndWritesItsLettersBack) {
  const auto letters_file = test::source_dir() / "tests" / "data" / "states" / "three_states.inp";
  const std::string letters = test::read_bytes(letters_file);
  // The same histories with G, N and S written as 1, 2 and 3.
  std::string digits = letters;
  for (char& c : digits) {
    c = c == 'G' ? '1' : c == 'N' ? '2' : c == 'S' ? '3' : c;
  }
  ASSERT_NE(digits, letters);
  test::TempDir dir;
  test::write_bytes(dir / "digits.inp", digits);

  const auto run_file = [&](const std::string& in, const std::string& out) {
    return run_cli({"--quiet", in, "test3g", "testm", "lrt-jmv-as", "write-mark", out});
  };
  const CliRun by_letters = run_file(letters_file.string(), (dir / "letters_out.inp").string());
  const CliRun by_digits = run_file((dir / "digits.inp").string(), (dir / "digits_out.inp").string());
  ASSERT_EQ(by_letters.status, k_exit_ok) << by_letters.err;
  ASSERT_EQ(by_digits.status, k_exit_ok) << by_digits.err;

  EXPECT_EQ(by_letters.err, "TALLIX MESSAGE:  States written as letters were read as sites: G = 1, N = 2, S = 3\n");
  EXPECT_EQ(by_digits.err, "");
  const std::string listings = after_summary(by_letters.out);
  for (const char* title :
       {"#### Test 3G\nTEST 3G, group =1\n", "#### Test M\nTEST M, group =1\n", "#### LRT between JMV & AS\n"}) {
    EXPECT_NE(listings.find(title), std::string::npos) << title << listings;
  }
  EXPECT_EQ(listings, after_summary(by_digits.out));
  EXPECT_NE(by_letters.out.find("Number of sites =3\n"), std::string::npos);

  EXPECT_EQ(test::read_bytes(dir / "letters_out.inp"), letters);
  EXPECT_EQ(test::read_bytes(dir / "digits_out.inp"), digits);
}

}  // namespace
}  // namespace tallix::cli
