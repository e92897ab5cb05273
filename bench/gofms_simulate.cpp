// SPDX-License-Identifier: GPL-3.0-or-later
// Writes simulated multisite capture histories (Arnason-Schwarz model) as a MARK input
// file with one animal a line, for the benchmarks of the multistate tests.
//
// Each animal is first caught at an occasion drawn uniformly from 1..K-1 in a site drawn
// uniformly from 1..s. Between two occasions it survives with probability phi, then stays
// in its site with probability stay or moves to one of the other sites at random; alive,
// it is caught with probability p. At each capture it is removed with probability loss
// (a loss on capture: count -1, and its history ends there).
//
// Usage: gofms_simulate SITES OCCASIONS ANIMALS SEED OUTPUT [phi p stay loss]
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_write.hpp"

namespace {

bool parse(std::string_view text, long long& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parse(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

int usage() {
  std::fputs("usage: gofms_simulate SITES(1-9) OCCASIONS(>=2) ANIMALS SEED OUTPUT [phi p stay loss]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 10) {
    return usage();
  }
  long long sites = 0, occasions = 0, animals = 0, seed = 0;
  if (!parse(argv[1], sites) || !parse(argv[2], occasions) || !parse(argv[3], animals) || !parse(argv[4], seed) ||
      sites < 1 || sites > 9 || occasions < 2 || animals < 0) {
    return usage();
  }
  double phi = 0.8, p = 0.6, stay = 0.7, loss = 0.02;
  if (argc == 10 && (!parse(argv[6], phi) || !parse(argv[7], p) || !parse(argv[8], stay) || !parse(argv[9], loss))) {
    return usage();
  }

  std::mt19937_64 rng(static_cast<unsigned long long>(seed));
  std::uniform_real_distribution<double> unif(0.0, 1.0);
  std::uniform_int_distribution<int> first_occasion(0, static_cast<int>(occasions) - 2);
  std::uniform_int_distribution<int> any_site(1, static_cast<int>(sites));
  std::uniform_int_distribution<int> other_site(1, static_cast<int>(std::max(1LL, sites - 1)));

  const auto K = static_cast<size_t>(occasions);
  std::string out;
  out.reserve(static_cast<size_t>(animals) * (K + 6));
  std::string history(K, '0');
  for (long long n = 0; n < animals; ++n) {
    history.assign(K, '0');
    size_t t = static_cast<size_t>(first_occasion(rng));
    int site = any_site(rng);
    history[t] = static_cast<char>('0' + site);
    bool removed = unif(rng) < loss;
    while (!removed && ++t < K) {
      if (unif(rng) >= phi) {
        break;  // died or left for good
      }
      if (sites > 1 && unif(rng) >= stay) {
        const int step = other_site(rng);
        site = step >= site ? step + 1 : step;
      }
      if (unif(rng) < p) {
        history[t] = static_cast<char>('0' + site);
        removed = unif(rng) < loss;
      }
    }
    out += history;
    out += removed ? " -1 ;\n" : " 1 ;\n";
  }
  if (const tallix::Status written = tallix::write_file_atomic(argv[5], out); !written.ok()) {
    std::fprintf(stderr, "gofms_simulate: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
