// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome of an action that gives back no value: done, or the message that says why
// not (how user and data failures of such actions are returned). It has no conversion to
// bool on purpose: `if (status)` could be read either way; ask ok().
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "common/expected.hpp"

namespace tallix {

class Status {
 public:
  Status() = default;                                         // done
  Status(Error error) : m_error(std::move(error.message)) {}  // NOLINT: implicit by design

  bool ok() const { return !m_error.has_value(); }
  const std::string& error() const {
    assert(!ok());
    return *m_error;
  }

 private:
  std::optional<std::string> m_error;
};

}  // namespace tallix
