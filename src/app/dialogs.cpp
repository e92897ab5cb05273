// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.hpp"

#include <cmath>

namespace tallix::app {

// The returned check keeps its own copies of low and high. For example, check_within(1, 5) refuses
// 7 with "Type a whole number from 1 to 5.", and check_within(3, 3) refuses 4 with the only-number
// text.
std::function<Status(long long)> check_within(long long low, long long high) {
  return [low, high](long long n) -> Status {
    if (n >= low && n <= high) {
      return {};
    }
    if (low == high) {
      return Error{"Type " + std::to_string(low) + ": it is the only number allowed here."};
    }
    return Error{"Type a whole number from " + std::to_string(low) + " to " + std::to_string(high) + "."};
  };
}

std::string not_a_whole_number(const std::string& answer) {
  return "\u201c" + answer + "\u201d is not a whole number.";
}

// The first showing has the question's default and no refusal. Each later showing has the rejected
// answer as its default and the reason it was refused, so the user edits what they typed.
std::optional<long long> ask_whole_number(UiPort& ui, const NumberQuestion& question) {
  std::string answer = question.default_answer;
  std::string refusal;
  for (;;) {
    auto answers = ui.input({question.title, {question.prompt}, {answer}, question.note, refusal});
    // A cancelled dialog, or one that returns no fields, ends the question with nothing.
    if (!answers || answers->empty()) {
      return std::nullopt;
    }
    answer = answers->front();
    auto value = parse_number(answer);
    // A value is taken only when it is whole and its magnitude is below 9e15, so the cast to long
    // long is defined. "2.5" fails the floor test. NaN and infinities fail too.
    if (value && std::floor(*value) == *value && std::abs(*value) < 9e15) {
      const auto whole = static_cast<long long>(*value);
      // A question with no check takes every whole number.
      const Status taken = question.check ? question.check(whole) : Status();
      if (taken.ok()) {
        return whole;
      }
      refusal = taken.error();
    } else {
      refusal = not_a_whole_number(answer);
    }
  }
}

// The yes-or-no test is wrapped into a Status check, and the note is left empty.
std::optional<long long> ask_whole_number(UiPort& ui, const std::string& title, const std::string& prompt,
                                          const std::string& default_answer,
                                          const std::function<bool(long long)>& accept) {
  return ask_whole_number(ui, {title, prompt, "", default_answer, [accept](long long n) -> Status {
                                 if (accept(n)) {
                                   return {};
                                 }
                                 return Error{"The number " + std::to_string(n) + " is not allowed here."};
                               }});
}

}  // namespace tallix::app

namespace tallix::app {

// This is the port's own dialog for the number of covariate columns, returned as the answer. The
// covariates may run from 0 to g0 - 1, so at least one group column stays. A blank group field
// takes the covariates alone. Otherwise groups plus covariates must equal g0: with g0 = 5, "2" and
// "3" return 2, while "2" and "2" are asked again.
std::optional<Index> UiPort::mark_layout(const MarkLayoutRequest& request) {
  const long long g0 = request.file.g0;
  const std::string values = std::to_string(g0) + (g0 == 1 ? " value" : " values");
  // Whole numbers only; nothing for any other answer.
  const auto whole = [](const std::string& answer) -> std::optional<long long> {
    auto value = parse_number(answer);
    if (value && std::floor(*value) == *value && std::abs(*value) < 9e15) {
      return static_cast<long long>(*value);
    }
    return std::nullopt;
  };
  InputRequest dialog{"How many columns do we extract from the data",
                      {"Is there externals variables in the file ?:",
                       "Number of group-frequency columns (empty: every value before the covariates):"},
                      {std::to_string(request.default_covariates), ""},
                      "Each history is followed by " + values +
                          ": the counts of the groups first, then the individual covariates (0 if none).",
                      ""};
  for (;;) {
    auto answers = input(dialog);
    // Any answer that is not exactly the two fields counts as a cancel.
    if (!answers || answers->size() != 2) {
      return std::nullopt;
    }
    // Both answers become the next defaults, so a refused pair comes back as it was typed.
    dialog.defaults = *answers;
    const std::string& covariate_answer = (*answers)[0];
    const std::string& group_answer = (*answers)[1];
    const auto c = whole(covariate_answer);
    if (!c) {
      dialog.refusal = not_a_whole_number(covariate_answer);
      continue;
    }
    if (const Status taken = check_within(0, g0 - 1)(*c); !taken.ok()) {
      dialog.refusal = taken.error();
      continue;
    }
    // A group field of spaces and tabs only counts as empty.
    if (group_answer.find_first_not_of(" \t") == std::string::npos) {
      return static_cast<Index>(*c);
    }
    const auto g = whole(group_answer);
    if (!g) {
      dialog.refusal = not_a_whole_number(group_answer);
      continue;
    }
    if (*g + *c == g0) {
      return static_cast<Index>(*c);
    }
    dialog.refusal = "Each history is followed by " + values + ", not " + std::to_string(*g) + " group column(s) and " +
                     std::to_string(*c) + " covariate column(s).";
  }
}

}  // namespace tallix::app
