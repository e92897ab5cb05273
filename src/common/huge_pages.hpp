// SPDX-License-Identifier: GPL-3.0-or-later
// Backing large arrays with huge pages. A fresh 4 KiB page costs a fault on its first
// touch, and filling an array of a million histories touches thousands of them: the
// kernel backs a region advised so with 2 MiB pages where it can, 512 times fewer faults.
#pragma once

#include <cstddef>

namespace tallix {

// Advises the kernel to back the 2 MiB-aligned part of [data, data + bytes) with huge
// pages. Call it right after allocating, before the first write. Does nothing for
// regions under 2 MiB, on systems without the advice, or when the kernel refuses it:
// only the speed of the first touch depends on it.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace tallix
