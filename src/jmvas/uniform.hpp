// SPDX-License-Identifier: GPL-3.0-or-later
// The uniform random numbers of the minimiser's random restarts.
#pragma once

#include <cstdint>
#include <random>

namespace tallix::jmvas {

// Uniform doubles on [0, 1) with 53 random bits, from a 32-bit Mersenne Twister in its
// standard start-up state (seed 5489). Each double takes two draws:
//   (a * 2^26 + b) / 2^53,  a = first draw >> 5 (27 bits), b = second draw >> 6 (26 bits).
// One generator serves a whole run: it is never reseeded, so the numbers a fit sees
// depend on how many were drawn before it.
class Uniform53 {
 public:
  Uniform53() = default;
  // A stream with another seed (simulations); the run's own stream uses the default.
  explicit Uniform53(std::uint32_t seed) : m_engine(seed) {}

  double next() {
    const double a = static_cast<double>(m_engine() >> 5);
    const double b = static_cast<double>(m_engine() >> 6);
    return (a * 67108864.0 + b) / 9007199254740992.0;
  }

 private:
  std::mt19937 m_engine;  // default-constructed: seed 5489
};

}  // namespace tallix::jmvas
