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

// Qt frees the function it carries to the GUI thread on whichever thread lets go of it
// last, often the waiting one, before invokeMethod() returns there. The function holds one
// of these, so that the thread freeing it takes the hand-over first: the GUI thread's
// reads of the function then come before the free.
class HandOverEnd {
 public:
  explicit HandOverEnd(void* token) : m_token(token) {}
  HandOverEnd(const HandOverEnd&) = default;
  HandOverEnd& operator=(const HandOverEnd&) = default;
  ~HandOverEnd() { taken_over(m_token); }

 private:
  void* m_token;
};

// Runs f on the GUI thread and returns its value: at once when called there, else handed
// to the GUI thread's event loop while the calling thread waits.
template <typename F>
auto on_gui(QObject* context, F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (QThread::currentThread() == context->thread()) {
    return f();
  }
  int token = 0;
  if constexpr (std::is_void_v<R>) {
    handed_over(&token);
    QMetaObject::invokeMethod(
        context,
        [&f, &token, end = HandOverEnd(&token)] {
          taken_over(&token);
          f();
          handed_over(&token);
        },
        Qt::BlockingQueuedConnection);
    taken_over(&token);
  } else {
    std::optional<R> out;  // written by the GUI thread: made before the hand-over
    handed_over(&token);
    QMetaObject::invokeMethod(
        context,
        [&out, &f, &token, end = HandOverEnd(&token)] {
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
