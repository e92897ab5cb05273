// SPDX-License-Identifier: GPL-3.0-or-later
// What a file verifier found.
#pragma once

#include <string>
#include <vector>

#include "common/status.hpp"

namespace tallix::data {

// The outcome of checking a data file line by line without loading it: the warnings in
// file order (each shown in its own warning box) and the first error, if any (shown in
// an error box; the check stops there).
struct VerifyReport {
  std::vector<std::string> warnings;
  Status status;  // ok, or the first error

  bool ok() const { return status.ok(); }
  const std::string& error() const { return status.error(); }  // only when !ok()
};

}  // namespace tallix::data
