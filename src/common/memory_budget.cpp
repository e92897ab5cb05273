// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/memory_budget.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/text.hpp"

namespace tallix {

namespace {

constexpr std::uint64_t k_mb = 1024 * 1024;

std::uint64_t physical_memory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) {
    // Falls back to 4096 MiB when sysconf cannot tell, which gives a 2 GiB budget.
    return std::uint64_t{4096} * k_mb;  // unknown: assume a modest machine
  }
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

// The setting TALLIX_MEMORY_BUDGET_MB, when it is a whole number of megabytes.
std::optional<std::uint64_t> budget_setting() {
  const char* text = std::getenv("TALLIX_MEMORY_BUDGET_MB");
  if (text == nullptr || *text == '\0') {
    return std::nullopt;
  }
  std::uint64_t mb = 0;
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, mb);
  // Refuses signs, trailing text and values whose byte count would overflow 64 bits; any refusal
  // means the setting is ignored, as if unset.
  if (ec != std::errc() || p != end || mb > (UINT64_MAX / k_mb)) {
    return std::nullopt;
  }
  return mb * k_mb;
}

// Mirrors the choice in memory_budget(), so that the refusal names the limit that was actually
// applied.
bool budget_lowered() {
  const auto setting = budget_setting();
  return setting && *setting < physical_memory() / 2;
}

}  // namespace

std::uint64_t memory_budget() {
  const std::uint64_t half = physical_memory() / 2;
  const auto setting = budget_setting();
  return setting && *setting < half ? *setting : half;
}

std::string memory_text(double bytes) {
  static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  // Values under 1024, with negatives clamped to zero, are written as whole bytes.
  if (!(bytes >= 1024)) {
    return std::to_string(static_cast<long long>(std::max(bytes, 0.0))) + " bytes";
  }
  int u = 0;
  while (bytes >= 1024 && u < 6) {
    bytes /= 1024;
    ++u;
  }
  // For 1536 bytes the loop leaves 1.5 and u = 1, giving "1.5 KB"; 24 GiB leaves 24 and gives "24
  // GB"; only past the exabyte unit can the value stay at 1024 or more.
  const char* format = bytes >= 1024 ? "%.3g " : bytes < 10 ? "%.1f " : "%.0f ";  // %.3g: beyond exabytes
  return format_values(format, {bytes}) + units[u];
}

Status check_memory_budget(double bytes, const std::string& what) {
  const std::uint64_t budget = memory_budget();
  // The comparison is made in doubles, so estimates beyond 2^64 bytes are refused rather than
  // wrapped.
  if (bytes <= static_cast<double>(budget)) {
    return {};
  }
  return Error{" This command would need " + memory_text(bytes) + " of memory for " + what + ", more than the " +
               memory_text(static_cast<double>(budget)) + " it may use (" +
               (budget_lowered() ? "the setting TALLIX_MEMORY_BUDGET_MB" : "half of this machine's memory") + ")"};
}

}  // namespace tallix
