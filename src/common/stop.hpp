// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping long work from outside: a front end runs a command under a stop flag and sets
// the flag to have it stop (the Cancel of a progress window). Long loops (the minimiser,
// the Hessian, the exact enumerations, the fits) poll it with throw_if_stop_requested();
// the exception unwinds to the command boundary, which leaves the program state as it
// was before the command. Work run under no flag never stops.
#pragma once

#include <atomic>
#include <exception>

namespace tallix {

// Thrown by throw_if_stop_requested() when the flag of the current thread is set.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

// True when the current thread runs under a stop flag that is set.
bool stop_requested() noexcept;

// Throws Cancelled when stop_requested().
inline void throw_if_stop_requested() {
  if (stop_requested()) {
    throw Cancelled();
  }
}

// Makes `flag` the stop flag of the current thread for the scope's lifetime (the flag
// must outlive it); the previous flag comes back afterwards.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* flag) noexcept;
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* m_previous;
};

}  // namespace tallix
