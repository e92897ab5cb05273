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

// Runs f on the GUI thread and returns its value: at once when called there, else handed
// to the GUI thread's event loop while the calling thread waits.
template <typename F>
auto on_gui(QObject* context, F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (QThread::currentThread() == context->thread()) {
    return f();
  }
  int token = 0;
  handed_over(&token);
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(
        context,
        [&f, &token] {
          taken_over(&token);
          f();
          handed_over(&token);
        },
        Qt::BlockingQueuedConnection);
    taken_over(&token);
  } else {
    std::optional<R> out;
    QMetaObject::invokeMethod(
        context,
        [&out, &f, &token] {
          taken_over(&token);
          out.emplace(f());
          handed_over(&token);
        },
        Qt::BlockingQueuedConnection);
    taken_over(&token);
    return std::move(*out);
  }
}

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace tallix::gui
