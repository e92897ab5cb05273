// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preconditions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/memory_budget.hpp"
#include "common/text.hpp"

namespace tallix::app {

namespace {

constexpr double k_double = sizeof(double);
constexpr double k_site = sizeof(State);
constexpr double k_line = 40;  // what a listing line costs beside its characters

std::string plural(double n, const char* one, const char* many) {
  return num2str(n) + " " + (n == 1 ? one : many);
}

std::string dimensions(double s, double K, double g) {
  return plural(s, "site", "sites") + ", " + plural(K, "occasion", "occasions") + " and " +
         plural(g, "group", "groups");
}

// R, m and never: s^2 (K-1)^2 g cells for m, s (K-1) g for each of the others.
double marray_bytes(double s, double K, double g) {
  const double k = std::max(K - 1, 0.0);
  return k_double * (s * s * k * k * g + 2 * s * k * g);
}

// The "m-array" listing of `groups` groups: (K-1) s lines per group, each holding
// 1 + s (K-1) values of four characters.
double marray_listing_bytes(double s, double K, double groups) {
  const double k = std::max(K - 1, 0.0);
  return groups * (k * s * (4 * (1 + s * k) + k_line) + k_line);
}

// The release tables of one group in Test3G and WBWA: for t = 2..K-1 and each of the s
// sites a table of s + 1 rows and (K - t) s + 1 columns; the pooling works on copies of
// one table at a time.
double test3g_bytes(double s, double K) {
  if (K < 3) {
    return 0;
  }
  const double n = K - 2;  // occasions 2..K-1
  const double columns = s * n * (n + 1) / 2 + n;  // sum over t of (K - t) s + 1
  const double largest = (s + 1) * (n * s + 1);
  return k_double * (s * (s + 1) * columns + 4 * largest);
}

// Test M: the multisite m-array of (K-1) s release rows and (K-1) s + 2 columns, and per
// occasion a table of 2 s rows and up to (K-2) s columns with its working copies.
double testm_bytes(double s, double K) {
  if (K < 4) {
    return 0;
  }
  const double rows = (K - 1) * s;
  return k_double * (rows * (rows + 2) + 8 * (2 * s) * ((K - 2) * s));
}

// One JMV fit (the larger of the two): 2 s^2 (K-1) - s^2 free parameters, a Hessian and
// the minimiser's inverse Hessian of n^2 each, and the s^2 C packed m-array cells
// (C = T (T + 1) / 2) with their expected values.
double fit_bytes(double s, double K) {
  const double T = K - 1;
  const double n = 2 * s * s * T - s * s;
  const double cells = s * s * T * (T + 1) / 2;
  return k_double * (2 * n * n + 4 * cells + 8 * n);
}

// Un-grouping writes one row per animal: for each row the largest count of its groups.
double ungrouped_rows(const data::HistorySet& d) {
  double rows = 0;
  for (Index i = 0; i < d.N(); ++i) {
    double most = 0;
    for (Index l = 0; l < d.g(); ++l) {
      most = std::max(most, std::abs(static_cast<double>(d.effX(i, l))));
    }
    rows += most;
  }
  return rows;
}

// What the m-array costs in time, measured on the m-array command of tallix-cli (K = 2,000
// to 10,000 occasions): about 150 ns to write one value of a listing or a file, a few ns
// to build a cell.
constexpr double k_seconds_per_cell = 5e-9;
constexpr double k_seconds_per_value = 1.5e-7;

double marray_cells(double s, double K, double g) {
  const double k = std::max(K - 1, 0.0);
  return s * s * k * k * g;
}

// Values written by the m-array listing of `groups` groups (one m-array file is one group).
double marray_values(double s, double K, double groups) {
  const double k = std::max(K - 1, 0.0);
  return groups * k * s * (1 + s * k);
}

}  // namespace

Status check_exact_sums(const data::HistorySet& d) {
  constexpr std::uint64_t k_exact = std::uint64_t{1} << 53;
  const auto facts = d.facts();
  for (std::size_t l = 0; l < facts->magnitude.size(); ++l) {
    if (facts->magnitude[l] > k_exact) {
      return Error{" The counts of group " + std::to_string(l + 1) + " add up to more than " + std::to_string(k_exact) +
                   " animals: this command adds them up in double precision, which holds whole numbers exactly only "
                   "up to there"};
    }
  }
  return {};
}

namespace estimates {

namespace {

// What every estimate starts from: sites, occasions and groups of the data held, and the
// number of groups selected (at least one).
struct Dimensions {
  double s;
  double K;
  double g;
  double selected;
};

Dimensions dimensions_of(const CommandContext& p) {
  return {static_cast<double>(p.data.max_site()), static_cast<double>(p.data.K()), static_cast<double>(p.data.g()),
          static_cast<double>(std::max<size_t>(p.selected_groups.size(), 1))};
}

// The memory and time of building the m-array first, when none is held.
double marray_to_build_bytes(const CommandContext& p, double s, double K, double g) {
  return p.marray_empty() ? marray_bytes(s, K, g) : 0;
}
double marray_to_build_seconds(const CommandContext& p, double s, double K, double g) {
  return p.marray_empty() ? marray_cells(s, K, g) * k_seconds_per_cell : 0;
}

}  // namespace

WorkSize marray(const CommandContext& p) {
  // Always rebuilt, then listed for the selected groups.
  const auto [s, K, g, selected] = dimensions_of(p);
  return {marray_bytes(s, K, g) + marray_listing_bytes(s, K, selected),
          "the m-array of " + dimensions(s, K, g) + " and its listing",
          marray_cells(s, K, g) * k_seconds_per_cell + marray_values(s, K, selected) * k_seconds_per_value};
}

WorkSize marray_files(const CommandContext& p) {
  // One file per group, each as long as a listing.
  const auto [s, K, g, selected] = dimensions_of(p);
  return {marray_listing_bytes(s, K, 1), "the m-array file of " + dimensions(s, K, 1),
          marray_to_build_seconds(p, s, K, g) + marray_values(s, K, g) * k_seconds_per_value};
}

WorkSize marray_tests(const CommandContext& p) {
  const auto [s, K, g, selected] = dimensions_of(p);
  const double k = std::max(K - 1, 0.0);
  return {marray_to_build_bytes(p, s, K, g) + k_double * k * k * g, "the m-array of " + dimensions(s, K, g),
          marray_to_build_seconds(p, s, K, g)};
}

WorkSize korvo_tables(const CommandContext& p) {
  // Three (K-1) g x (K-1) tables.
  const auto [s, K, g, selected] = dimensions_of(p);
  const double k = std::max(K - 1, 0.0);
  return {3 * k_double * k * k * g, "the Korvo tables of " + dimensions(s, K, g), 3 * k * k * g * k_seconds_per_value};
}

WorkSize test3g_tables(const CommandContext& p) {
  const auto [s, K, g, selected] = dimensions_of(p);
  return {test3g_bytes(s, K), "the Test3G tables of " + dimensions(s, K, 1)};
}

WorkSize testm_tables(const CommandContext& p) {
  const auto [s, K, g, selected] = dimensions_of(p);
  return {testm_bytes(s, K), "the Test M tables of " + dimensions(s, K, 1)};
}

WorkSize jmv_as_fits(const CommandContext& p) {
  const auto [s, K, g, selected] = dimensions_of(p);
  return {fit_bytes(s, K), "the JMV and AS fits of " + dimensions(s, K, 1)};
}

WorkSize multisite_sums(const CommandContext& p) {
  const auto [s, K, g, selected] = dimensions_of(p);
  return {std::max({test3g_bytes(s, K), testm_bytes(s, K), fit_bytes(s, K)}),
          "the multisite tests and fits of " + dimensions(s, K, 1)};
}

WorkSize ungrouped_histories(const CommandContext& p) {
  // One row per animal, and its History listing.
  const auto [s, K, g, selected] = dimensions_of(p);
  const double rows = ungrouped_rows(p.data);
  const double row_bytes = K * k_site + g * k_double + (p.ui.history_wanted() ? 4 * (K + g) + k_line : 0);
  return {rows * row_bytes, "un-grouping " + plural(rows, "animal", "animals") + " into one history each"};
}

}  // namespace estimates

bool refuse_before_work(CommandContext& p, const CommandInfo& info) {
  if (info.tests_captures && p.loaded && p.data.max_site() == 0) {
    p.fail(" The data hold no capture: there is nothing to test");
    return true;
  }
  if (info.sums_counts && p.loaded) {
    if (const Status exact = check_exact_sums(p.data); !exact.ok()) {
      p.fail(exact.error());
      return true;
    }
  }
  const WorkSize size = info.estimate != nullptr ? info.estimate(p) : WorkSize{};
  if (const Status fits = check_memory_budget(size.bytes, size.what); !fits.ok()) {
    p.fail(fits.error());
    return true;
  }
  if (size.seconds >= p.long_work_seconds && p.long_work != LongWork::Run) {
    const std::string estimate = "This command would run for " + duration_text(size.seconds) + " for " + size.what;
    if (p.long_work == LongWork::Refuse) {
      p.fail(" " + estimate + ": it was not started (tallix-cli --no-limits runs it)");
      return true;
    }
    if (!p.ui.confirm("TALLIX", estimate + ". Run it?")) {
      p.display = Display::Nothing;
      return true;
    }
  }
  return false;
}

std::string duration_text(double seconds) {
  const auto about = [](double n, const char* one, const char* many) {
    const double whole = std::max(std::round(n), 1.0);
    return "about " + num2str(whole) + " " + (whole == 1 ? one : many);
  };
  if (seconds < 90) {
    return about(seconds, "second", "seconds");
  }
  if (seconds < 90 * 60) {
    return about(seconds / 60, "minute", "minutes");
  }
  if (seconds < 48 * 3600) {
    return about(seconds / 3600, "hour", "hours");
  }
  return about(seconds / 86400, "day", "days");
}

}  // namespace tallix::app
