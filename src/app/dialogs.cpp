// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.hpp"

#include <cmath>

namespace tallix::app {

std::function<std::optional<std::string>(long long)> refuse_outside(long long low, long long high) {
  return [low, high](long long n) -> std::optional<std::string> {
    if (n >= low && n <= high) {
      return std::nullopt;
    }
    if (low == high) {
      return "Type " + std::to_string(low) + ": it is the only number allowed here.";
    }
    return "Type a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ".";
  };
}

std::string not_a_whole_number(const std::string& answer) {
  return "\u201c" + answer + "\u201d is not a whole number.";
}

std::optional<long long> ask_whole_number(UiPort& ui, const NumberQuestion& question) {
  std::string answer = question.default_answer;
  std::string refusal;
  for (;;) {
    auto answers = ui.input({question.title, {question.prompt}, {answer}, question.note, refusal});
    if (!answers || answers->empty()) {
      return std::nullopt;
    }
    answer = answers->front();
    auto value = parse_number(answer);
    if (value && std::floor(*value) == *value && std::abs(*value) < 9e15) {
      const auto whole = static_cast<long long>(*value);
      auto reason = question.refuse ? question.refuse(whole) : std::nullopt;
      if (!reason) {
        return whole;
      }
      refusal = *reason;
    } else {
      refusal = not_a_whole_number(answer);
    }
  }
}

std::optional<long long> ask_whole_number(UiPort& ui, const std::string& title, const std::string& prompt,
                                          const std::string& default_answer,
                                          const std::function<bool(long long)>& accept) {
  return ask_whole_number(ui, {title, prompt, "", default_answer, [accept](long long n) -> std::optional<std::string> {
                                 if (accept(n)) {
                                   return std::nullopt;
                                 }
                                 return "The number " + std::to_string(n) + " is not allowed here.";
                               }});
}

}  // namespace tallix::app
