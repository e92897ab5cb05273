// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog answers taken from a scripted port instead of a person: for the tests and the
// screenshot tool.
#pragma once

#include "app/scripted_ui.hpp"
#include "gui/dialogs.hpp"

namespace tallix::gui {

class ScriptedDialogs : public DialogSource {
 public:
  // answers must outlive this object; set its answers before each command.
  explicit ScriptedDialogs(app::ScriptedUi& answers) : m_answers(answers) {}

  std::optional<std::string> open_file(QWidget*, const app::FileRequest& request) override {
    return m_answers.open_file(request);
  }
  std::optional<std::string> save_file(QWidget*, const app::FileRequest& request) override {
    return m_answers.save_file(request);
  }
  std::optional<std::vector<std::string>> input(QWidget*, const app::InputRequest& request) override {
    return m_answers.input(request);
  }
  bool confirm(QWidget*, const std::string& title, const std::string& question) override {
    return m_answers.confirm(title, question);
  }

 private:
  app::ScriptedUi& m_answers;
};

}  // namespace tallix::gui
