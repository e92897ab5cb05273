// SPDX-License-Identifier: GPL-3.0-or-later
// Checks shared by the fuzz harnesses: a failed one aborts, which libFuzzer reports as a
// finding with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/types.hpp"
#include "gof/marray.hpp"

namespace tallix::fuzz {

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

// A reader's message is fit for a message box: it begins with a blank and is one short
// line of text.
inline void check_message(const std::string& message) {
  check(!message.empty() && message.front() == ' ', "a message begins with a blank");
  check(message.size() < 400, "a message is short");
  check(message.find('\n') == std::string::npos, "a message is one line");
}

// Builds the m-array of the histories when it is small (the readers bound sites and
// occasions; the command loop refuses the large ones by the memory budget), and checks
// that nobody was released less than they were recaptured.
inline void build_marray_when_small(const HistoryMatrix& X, const CountMatrix& effX) {
  const double s = X.size() == 0 ? 0 : X.maxCoeff();
  const double k = X.cols() > 1 ? static_cast<double>(X.cols() - 1) : 0;
  if (s * s * k * k * static_cast<double>(effX.cols()) > 1e6) {
    return;
  }
  const data::MArray m = gof::marraymsite(X, effX);
  // Sums of whole numbers are exact below 2^53: only then must never be >= 0 exactly.
  if (effX.cast<double>().cwiseAbs().sum() * static_cast<double>(X.cols()) < 0x1p52) {
    for (double v : m.never) {
      check(v >= 0, "never >= 0");
    }
  }
}

}  // namespace tallix::fuzz
