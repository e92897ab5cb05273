// SPDX-License-Identifier: GPL-3.0-or-later
// Running a function on the GUI thread from the worker thread of a command.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Qt hands work between threads through its own futex-based locks, which ThreadSanitizer
// does not see (Qt is not built with it). In a ThreadSanitizer build these two calls tell it
// about each hand-over between a command's worker and the GUI thread, so that it reports
// only accesses that no hand-over orders. In every other build they compile to nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace tallix::gui {

// What one thread did before handed_over(token) happens before what another does after
// taken_over(token) (see above: a no-op outside ThreadSanitizer builds).
inline void handed_over([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(token);
#endif
}
inline void taken_over([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(token);
#endif
}

// The address every hand-over between a command's worker and the GUI thread goes by: a
// fixed one, so that the GUI thread can take a hand-over before it reads anything of the
// call handed to it.
inline int g_hand_over_token = 0;

// The call Qt carries to the GUI thread. Qt copies it into an object of its own on the
// waiting thread, runs it on the GUI thread, and frees it on whichever thread lets go of
// it last (often the waiting one, inside invokeMethod()). So each copy hands over once
// made, the run takes over before it reads the call and hands over after it, and the
// copy being freed takes over first.
template <typename Run>
class GuiCall {
 public:
  explicit GuiCall(Run* run) : m_run(run) {}
  GuiCall(const GuiCall& other) : m_run(other.m_run) { handed_over(&g_hand_over_token); }
  GuiCall& operator=(const GuiCall&) = delete;
  ~GuiCall() { taken_over(&g_hand_over_token); }

  void operator()() const {
    taken_over(&g_hand_over_token);
    (*m_run)();
    handed_over(&g_hand_over_token);
  }

 private:
  Run* m_run;
};

// Runs f on the GUI thread and returns its value: at once when called there, else handed
// to the GUI thread's event loop while the calling thread waits.
template <typename F>
auto on_gui(QObject* context, F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (QThread::currentThread() == context->thread()) {
    return f();
  }
  if constexpr (std::is_void_v<R>) {
    auto run = [&f] { f(); };
    QMetaObject::invokeMethod(context, GuiCall(&run), Qt::BlockingQueuedConnection);
    taken_over(&g_hand_over_token);
  } else {
    std::optional<R> out;  // written on the GUI thread
    auto run = [&f, &out] { out.emplace(f()); };
    QMetaObject::invokeMethod(context, GuiCall(&run), Qt::BlockingQueuedConnection);
    taken_over(&g_hand_over_token);
    return std::move(*out);
  }
}

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace tallix::gui
