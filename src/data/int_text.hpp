// SPDX-License-Identifier: GPL-3.0-or-later
// Appending whole numbers to file text the way a "%d" conversion writes them; shared by
// the writers of this folder.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/text.hpp"
#include "common/types.hpp"

namespace tallix::data::detail {

inline void append_int(std::string& out, std::int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

// A count, exactly.
inline void append_count(std::string& out, Count value) { append_int(out, value); }

// A sum of counts held as a double (the Korvo tables), as "%d" writes it. Whole numbers take the fast path; any
// other value (never produced by the program, but possible in a hand-made file) is
// written as the shared format rule does ("%e", "NaN", "Inf").
inline void append_count(std::string& out, double value) {
  if (std::isfinite(value) && std::floor(value) == value && std::abs(value) < 9.2e18) {
    append_int(out, static_cast<std::int64_t>(value));
  } else {
    out += format_values("%d", {value});
  }
}

}  // namespace tallix::data::detail
