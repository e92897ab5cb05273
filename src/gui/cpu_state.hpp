// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's drawing code leaves the upper halves of the AVX registers in use (XGETBV's XINUSE
// bit 2 is set once the application has started and again after each paint), and a
// thread inherits the register state of the thread that starts it. Until a VZEROUPPER,
// every SSE instruction then pays a state-transition penalty, and TALLIX's own code is
// compiled for SSE2: reading a large data file on a thread started from the GUI thread
// took 1.6 times the processor time it takes in tallix-cli.
#pragma once

namespace tallix::gui {

// Marks the upper halves of the AVX registers unused (nothing is lost: no code of
// TALLIX keeps a value there). Call it before long work on a thread that Qt may have
// left in that state: first thing on a worker thread, and before a long loop of the GUI
// thread. Does nothing on processors without AVX.
inline void clear_avx_upper_state() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx")) {
    asm volatile("vzeroupper" ::: "memory");
  }
#endif
}

}  // namespace tallix::gui
