// Input dialogs that ask for numbers, shared by the command handlers.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ui_port.hpp"
#include "common/text.hpp"

namespace tallix::app {

// Shows a one-line input dialog until the answer is a whole number that `accept`
// takes; each new showing has the last answer as its default. Nothing when cancelled.
std::optional<long long> ask_whole_number(UiPort& ui, const std::string& title, const std::string& prompt,
                                          const std::string& default_answer,
                                          const std::function<bool(long long)>& accept);

}  // namespace tallix::app
