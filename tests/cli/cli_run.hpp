// SPDX-License-Identifier: GPL-3.0-or-later
// Running tallix-cli's command loop in the test process, as a shell would run the program.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"

namespace tallix::cli {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// tallix-cli ARGS... (the program name is added), with `input` as standard input.
inline CliRun run_cli(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), "tallix-cli");
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = run(static_cast<int>(argv.size()), argv.data(), in, out, err);
  return {status, out.str(), err.str()};
}

// Standard output of a run expected to succeed (a failure is reported with its messages);
// its standard error goes to *err_text when asked for.
inline std::string run_cli_ok(std::vector<std::string> args, std::string* err_text = nullptr) {
  const CliRun r = run_cli(std::move(args));
  EXPECT_EQ(r.status, k_exit_ok) << r.err;
  if (err_text != nullptr) {
    *err_text = r.err;
  }
  return r.out;
}

}  // namespace tallix::cli
