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

namespace tallix::gui {

// Runs f on the GUI thread and returns its value: at once when called there, else handed
// to the GUI thread's event loop while the calling thread waits.
template <typename F>
auto on_gui(QObject* context, F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (QThread::currentThread() == context->thread()) {
    return f();
  }
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
  } else {
    std::optional<R> out;
    QMetaObject::invokeMethod(
        context, [&out, &f] { out.emplace(f()); }, Qt::BlockingQueuedConnection);
    return std::move(*out);
  }
}

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace tallix::gui
