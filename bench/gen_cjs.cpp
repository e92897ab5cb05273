// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a MARK file of simulated Cormack-Jolly-Seber capture histories, one animal per
// line, for the benchmarks: each animal belongs to one group, is first caught at an
// occasion drawn uniformly, then survives each interval with probability phi and is
// caught at each later occasion with probability p while alive; at every capture it is
// removed (a loss on capture, count -1) with probability loss, which ends its history.
//
//   gen_cjs OUT N K G SEED [PHI P LOSS]     (defaults 0.8 0.5 0.002)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6 && argc != 9) {
    std::fprintf(stderr, "usage: gen_cjs OUT N K G SEED [PHI P LOSS]\n");
    return 2;
  }
  const char* out_path = argv[1];
  const long long n = std::atoll(argv[2]);
  const int k = std::atoi(argv[3]);
  const int g = std::atoi(argv[4]);
  const unsigned long long seed = std::strtoull(argv[5], nullptr, 10);
  const double phi = argc == 9 ? std::atof(argv[6]) : 0.8;
  const double p = argc == 9 ? std::atof(argv[7]) : 0.5;
  const double loss = argc == 9 ? std::atof(argv[8]) : 0.002;
  if (n < 1 || k < 1 || g < 1) {
    std::fprintf(stderr, "gen_cjs: N, K and G must be positive\n");
    return 2;
  }
  std::FILE* out = std::fopen(out_path, "w");
  if (out == nullptr) {
    std::perror(out_path);
    return 1;
  }
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> first_occasion(0, k - 1);
  std::uniform_int_distribution<int> group(0, g - 1);
  std::string line;
  for (long long a = 0; a < n; ++a) {
    std::string history(static_cast<size_t>(k), '0');
    const int f = first_occasion(rng);
    history[static_cast<size_t>(f)] = '1';
    bool removed = u(rng) < loss;
    for (int t = f + 1; t < k && !removed; ++t) {
      if (u(rng) >= phi) {
        break;
      }
      if (u(rng) < p) {
        history[static_cast<size_t>(t)] = '1';
        removed = u(rng) < loss;
      }
    }
    const int l = group(rng);
    line = history;
    line += ' ';
    for (int j = 0; j < g; ++j) {
      line += j == l ? (removed ? "-1 " : "1 ") : "0 ";
    }
    line += ";\n";
    std::fputs(line.c_str(), out);
  }
  if (std::fclose(out) != 0) {
    std::perror(out_path);
    return 1;
  }
  return 0;
}
