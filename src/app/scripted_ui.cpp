// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/scripted_ui.hpp"

namespace tallix::app {

void ScriptedUi::set_answers(std::vector<std::string> answers) {
  m_answers.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
}

std::optional<std::string> ScriptedUi::next_file_answer(const FileRequest& request) {
  file_requests.push_back(request);
  if (m_answers.empty()) {
    return std::nullopt;
  }
  std::string answer = std::move(m_answers.front());
  m_answers.pop_front();
  if (answer == k_cancel) {
    return std::nullopt;
  }
  return answer;
}

std::optional<std::string> ScriptedUi::open_file(const FileRequest& request) { return next_file_answer(request); }

std::optional<std::string> ScriptedUi::save_file(const FileRequest& request) { return next_file_answer(request); }

std::optional<std::vector<std::string>> ScriptedUi::input(const InputRequest& request) {
  input_requests.push_back(request);
  if (m_answers.empty()) {
    // A dialog shown again because its answer was refused would be refused again with the
    // same defaults: cancel it. A separate dialog (another group's, say) that happens to
    // have the same title and defaults is a first showing and takes its defaults.
    if (!request.refusal.empty()) {
      return std::nullopt;
    }
    return request.defaults;
  }
  std::vector<std::string> answers;
  for (size_t k = 0; k < request.prompts.size(); ++k) {
    if (m_answers.empty()) {
      answers.push_back(k < request.defaults.size() ? request.defaults[k] : std::string());
      continue;
    }
    std::string answer = std::move(m_answers.front());
    m_answers.pop_front();
    if (answer == k_cancel) {
      return std::nullopt;
    }
    answers.push_back(std::move(answer));
  }
  return answers;
}

bool ScriptedUi::confirm(const std::string& /*title*/, const std::string& question) {
  questions.push_back(question);
  return confirm_answer;
}

void ScriptedUi::message(Caption caption, const std::string& text) { messages.emplace_back(caption, text); }

void ScriptedUi::show_listing(const std::string& title, const Lines& lines) {
  listings.push_back({title, lines});
  results_window_open = true;
}

void ScriptedUi::show_summary(const SummaryView& summary) {
  summaries.push_back(summary);
  m_panel = true;
  m_selection = 1;
}

void ScriptedUi::console(const std::string& line) { console_lines.push_back(line); }

void ScriptedUi::run_help(const std::string& command_line) { help_runs.push_back(command_line); }

}  // namespace tallix::app
