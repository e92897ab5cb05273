// SPDX-License-Identifier: GPL-3.0-or-later
// What a file verifier found.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallix::data {

// The outcome of checking a data file line by line without loading it: the warnings in
// file order (each shown in its own warning box) and the first error, if any (shown in
// an error box; the check stops there).
struct VerifyReport {
  std::vector<std::string> warnings;
  std::optional<std::string> error;

  bool ok() const { return !error.has_value(); }
};

}  // namespace tallix::data
