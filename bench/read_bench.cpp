// SPDX-License-Identifier: GPL-3.0-or-later
// Time to open a large data file: 1,000,000 individual histories of 20 occasions in
// 2 groups, written with a fixed seed as a MARK file and as a Verdane file in a temporary
// folder, then read 5 times each. Prints the median time and the peak resident memory.
//
// Usage: read_bench [lines]   (default 1000000)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/mark.hpp"
#include "data/verdane.hpp"

namespace {

namespace fs = std::filesystem;
using tallix::Index;

constexpr int k_occasions = 20;
constexpr int k_runs = 5;

// One animal per line: first caught at a uniform occasion, then seen with probability
// 0.35 at each later one; group 1 or 2 at random, 2% removed at the last capture.
void write_files(const fs::path& inp, const fs::path& rh, long lines) {
  std::mt19937 rng(20021105);
  std::uniform_int_distribution<int> first(0, k_occasions - 1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::FILE* m = std::fopen(inp.c_str(), "wb");
  std::FILE* v = std::fopen(rh.c_str(), "wb");
  if (m == nullptr || v == nullptr) {
    std::perror("cannot write the bench files");
    std::exit(1);
  }
  std::fprintf(v, "%ld %d\n$\n$\n", lines, k_occasions + 2);
  char history[k_occasions + 1] = {};
  std::string mark_line;
  std::string verdane_line;
  for (long i = 0; i < lines; ++i) {
    const int f = first(rng);
    for (int t = 0; t < k_occasions; ++t) {
      history[t] = (t == f || (t > f && u(rng) < 0.35)) ? '1' : '0';
    }
    const int count = u(rng) < 0.02 ? -1 : 1;
    const bool group2 = u(rng) < 0.5;
    const int c1 = group2 ? 0 : count;
    const int c2 = group2 ? count : 0;
    mark_line.assign(history, k_occasions);
    mark_line += " " + std::to_string(c1) + " " + std::to_string(c2) + " ;\n";
    std::fwrite(mark_line.data(), 1, mark_line.size(), m);
    verdane_line.clear();
    for (int t = 0; t < k_occasions; ++t) {
      verdane_line += history[t];
      verdane_line += ' ';
    }
    verdane_line += std::to_string(c1) + " " + std::to_string(c2) + " \n";
    std::fwrite(verdane_line.data(), 1, verdane_line.size(), v);
  }
  std::fclose(m);
  std::fclose(v);
}

struct Timing {
  double wall_ms = 0;  // median wall time
  double cpu_ms = 0;   // median processor time (less sensitive to a busy machine)
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Timing time_runs(const std::function<void()>& run) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (int r = 0; r < k_runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    run();
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return {median(wall), median(cpu)};
}

long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;  // kilobytes on Linux
}

void report(const char* what, const Timing& t, Index rows) {
  std::printf("%-47s median of %d: %7.1f ms wall, %7.1f ms cpu (%ld rows); peak RSS so far %ld MB\n", what, k_runs,
              t.wall_ms, t.cpu_ms, static_cast<long>(rows), peak_rss_mb());
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  const fs::path dir = fs::temp_directory_path() / ("tallix-read-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path inp = dir / "bench.inp";
  const fs::path rh = dir / "bench.rh";
  write_files(inp, rh, lines);
  std::printf("%ld histories, %d occasions, 2 groups; MARK file %.1f MB, Verdane file %.1f MB\n", lines, k_occasions,
              static_cast<double>(fs::file_size(inp)) / 1e6, static_cast<double>(fs::file_size(rh)) / 1e6);

  Index rows = 0;
  const Timing mark = time_runs([&] {
    const auto f = tallix::data::read_mark(inp);
    if (!f.ok()) {
      std::fprintf(stderr, "%s\n", f.error().c_str());
      std::exit(1);
    }
    const auto counts = tallix::data::mark_group_counts(*f, 0);
    if (!counts.ok()) {
      std::fprintf(stderr, "%s\n", counts.error().c_str());
      std::exit(1);
    }
    rows = counts->rows();
  });
  report("read_mark + mark_group_counts", mark, rows);

  const Timing verdane = time_runs([&] {
    const auto t = tallix::data::read_verdane(rh);
    if (!t.ok()) {
      std::fprintf(stderr, "%s\n", t.error().c_str());
      std::exit(1);
    }
    const auto s = tallix::data::split_verdane(*t, tallix::data::infer_occasions(*t));
    if (!s.ok()) {
      std::fprintf(stderr, "%s\n", s.error().c_str());
      std::exit(1);
    }
    rows = s->X.rows();
  });
  report("read_verdane + infer_occasions + split_verdane", verdane, rows);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
