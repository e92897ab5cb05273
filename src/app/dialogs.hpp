// SPDX-License-Identifier: GPL-3.0-or-later
// Input dialogs that ask for numbers, shared by the command handlers.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ui_port.hpp"
#include "common/status.hpp"
#include "common/text.hpp"

namespace tallix::app {

// One whole number asked in a one-line input dialog.
struct NumberQuestion {
  std::string title;
  std::string prompt;
  std::string note;            // one line saying what is asked (InputRequest::note)
  std::string default_answer;
  // Whether a whole number is taken: ok, or the reason it is refused. None takes any.
  std::function<Status(long long)> check;
};

// The check that takes the numbers in [low, high] and refuses the others with "Type a
// whole number from low to high."
std::function<Status(long long)> check_within(long long low, long long high);

// The reason given for an answer that is not a whole number: "“abc” is not a whole number."
std::string not_a_whole_number(const std::string& answer);

// Shows the dialog until the answer is a whole number that `check` takes; each new
// showing has the last answer as its default and the reason of the refusal
// (InputRequest::refusal). Nothing when cancelled.
std::optional<long long> ask_whole_number(UiPort& ui, const NumberQuestion& question);

// The same with a yes-or-no test and no note; a refused number is answered with
// "The number N is not allowed here."
std::optional<long long> ask_whole_number(UiPort& ui, const std::string& title, const std::string& prompt,
                                          const std::string& default_answer,
                                          const std::function<bool(long long)>& accept);

}  // namespace tallix::app
