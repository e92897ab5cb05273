// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory one command may take, so that work too large for the machine is
// refused before it starts rather than left to exhaust the memory (on Linux an
// allocation rarely fails: the process grows until the kernel kills it).
#pragma once

#include <cstdint>
#include <string>

#include "common/status.hpp"

namespace tallix {

// The memory one command may use, in bytes: half of the machine's physical memory, or
// less when the environment variable TALLIX_MEMORY_BUDGET_MB gives a smaller number of
// megabytes (a larger one is ignored). Read afresh at each call.
std::uint64_t memory_budget();

// Bytes for a person: "512 bytes", "3.2 MB", "24 GB" (powers of 1024, two or three
// significant digits). Takes a double so that estimates far beyond 2^64 still print.
std::string memory_text(double bytes);

// Whether work that needs `bytes` fits the budget: ok when it does, else the refusal that
// names the figure, what needs it, and the budget, e.g. " This command would need 24 GB of
// memory for the m-array of 1000 sites, 2 occasions and 1 group, more than the 11 GB it
// may use (half of this machine's memory)".
Status check_memory_budget(double bytes, const std::string& what);

}  // namespace tallix
