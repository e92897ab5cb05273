#include "app/dialogs.hpp"

#include <charconv>
#include <cmath>

namespace tallix::app {

std::optional<double> parse_number(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<long long> ask_whole_number(UiPort& ui, const std::string& title, const std::string& prompt,
                                          const std::string& default_answer,
                                          const std::function<bool(long long)>& accept) {
  std::string answer = default_answer;
  for (;;) {
    auto answers = ui.input({title, {prompt}, {answer}});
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
    }
  }
}

}  // namespace tallix::app
