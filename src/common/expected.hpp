// SPDX-License-Identifier: GPL-3.0-or-later
// A value or the message that says why there is none: how user and data failures are
// returned (programmer errors use assert).
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tallix {

struct Error {
  std::string message;
};

template <typename T>
class Expected {
 public:
  Expected(T value) : m_v(std::move(value)) {}           // NOLINT: implicit by design
  Expected(Error error) : m_v(std::move(error)) {}       // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(m_v); }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<T>(m_v);
  }
  const T& value() const& {
    assert(ok());
    return std::get<T>(m_v);
  }
  T&& value() && {
    assert(ok());
    return std::get<T>(std::move(m_v));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<Error>(m_v).message;
  }

 private:
  std::variant<T, Error> m_v;
};

}  // namespace tallix
