// SPDX-License-Identifier: GPL-3.0-or-later
// Console diagnostics of the multistate tests: the core never prints, it hands each
// line to a callback chosen by the caller (standard output, stderr, nothing).
#pragma once

#include <functional>
#include <string>

#include "common/types.hpp"

namespace tallix::gofms {

// Receives one console line at a time, without its line end.
using Console = std::function<void(const std::string&)>;

// Sends one line to the console when there is one.
inline void say(const Console& console, const std::string& line) {
  if (console) {
    console(line);
  }
}

// The lines of a matrix shown under its name:
//   "<name> =", "", one line per row, "".
// Every entry is written as num2str writes it and right-aligned in a field of
// max(3 + widest entry, 6) characters, so the columns line up. An empty matrix shows the
// single row "     []".
Lines named_matrix_lines(const std::string& name, const Mat& M);

// Sends named_matrix_lines(name, M) to the console, line by line.
void show_matrix(const Console& console, const std::string& name, const Mat& M);

}  // namespace tallix::gofms
