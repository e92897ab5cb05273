// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "cli/cli.hpp"

int main(int argc, char** argv) { return tallix::cli::run(argc, argv, std::cin, std::cout, std::cerr); }
