#include "app/dialogs.hpp"

#include <cmath>

namespace tallix::app {

std::optional<long long> ask_whole_number(UiPort& ui, const std::string& title, const std::string& prompt,
                                          const std::string& default_answer,
                                          const std::function<bool(long long)>& accept) {
  std::string answer = default_answer;
  std::string refusal;
  for (;;) {
    auto answers = ui.input({title, {prompt}, {answer}, "", refusal});
    if (!answers || answers->empty()) {
      return std::nullopt;
    }
    answer = answers->front();
    auto value = parse_number(answer);
    if (value && std::floor(*value) == *value && std::abs(*value) < 9e15) {
      const auto whole = static_cast<long long>(*value);
      if (accept(whole)) {
        return whole;
      }
      refusal = "The number " + std::to_string(whole) + " is not allowed here.";
    } else {
      refusal = "\u201c" + answer + "\u201d is not a whole number.";
    }
  }
}

}  // namespace tallix::app
