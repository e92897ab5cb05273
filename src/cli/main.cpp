// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <iostream>

#include "cli/cli.hpp"

int main(int argc, char** argv) {
  tallix::cli::install_signal_handlers();
  int status = tallix::cli::run(argc, argv, std::cin, std::cout, std::cerr);
  // run() checked its streams; this catches whatever is still buffered below them.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    if (status == tallix::cli::k_exit_ok) {
      std::fputs("TALLIX ERROR:  Cannot write the standard output\n", stderr);
      status = tallix::cli::k_exit_error_box;
    }
  }
  return status;
}
