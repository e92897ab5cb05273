// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/stop.hpp"

namespace tallix {

namespace {

// Each thread sees only its own flag, so a scope stops work on its thread alone.
thread_local const std::atomic<bool>* t_flag = nullptr;

}  // namespace

bool stop_requested() noexcept { return t_flag != nullptr && t_flag->load(std::memory_order_relaxed); }

// Saving the previous pointer lets nested scopes restore it.
StopScope::StopScope(const std::atomic<bool>* flag) noexcept : m_previous(t_flag) { t_flag = flag; }

StopScope::~StopScope() { t_flag = m_previous; }

}  // namespace tallix
