// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recording_ui.hpp"

#include <set>
#include <sstream>

#include "app/command_table.hpp"
#include "app/scripted_ui.hpp"

namespace tallix::app {

void RecordingUi::begin(Command command) {
  m_current = RecordedCommand{};
  m_current.command = command;
  m_current.group_entries = m_entries;
  m_last_input_at = std::string::npos;
}

RecordedCommand RecordingUi::end() {
  RecordedCommand out = std::move(m_current);
  m_current = RecordedCommand{};
  return out;
}

std::optional<std::string> RecordingUi::open_file(const FileRequest& request) {
  auto path = m_inner.open_file(request);
  m_current.answers.push_back(path ? *path : std::string(ScriptedUi::k_cancel));
  m_current.cancelled = m_current.cancelled || !path;
  return path;
}

std::optional<std::string> RecordingUi::save_file(const FileRequest& request) {
  auto path = m_inner.save_file(request);
  if (request.title == k_device_file_title) {
    return path;  // where the OUTPUT device writes a listing: the device's business, not the command's
  }
  m_current.answers.push_back(path ? *path : std::string(ScriptedUi::k_cancel));
  m_current.cancelled = m_current.cancelled || !path;
  return path;
}

std::optional<std::vector<std::string>> RecordingUi::input(const InputRequest& request) {
  // Asked again with a reason: the answers given last time were refused, and a script
  // must give only the answer that was taken.
  if (!request.refusal.empty() && m_last_input_at <= m_current.answers.size()) {
    m_current.answers.resize(m_last_input_at);
  }
  m_last_input_at = m_current.answers.size();
  auto answers = m_inner.input(request);
  if (!answers) {
    m_current.answers.emplace_back(ScriptedUi::k_cancel);
    m_current.cancelled = true;
    return answers;
  }
  m_current.answers.insert(m_current.answers.end(), answers->begin(), answers->end());
  return answers;
}

bool RecordingUi::confirm(const std::string& title, const std::string& question) {
  const bool yes = m_inner.confirm(title, question);
  m_current.declined = m_current.declined || !yes;
  return yes;
}

std::optional<Index> RecordingUi::mark_layout(const MarkLayoutRequest& request) {
  // The front end may ask with a dialog of its own: what is noted is the number of covariate
  // columns chosen, the answer a script gives after the file.
  const auto covariates = m_inner.mark_layout(request);
  if (covariates) {
    m_current.answers.push_back(std::to_string(*covariates));
  } else {
    m_current.cancelled = true;
  }
  return covariates;
}

bool RecordingUi::warn_before_loading(const std::string& text) {
  const bool go_on = m_inner.warn_before_loading(text);
  m_current.declined = m_current.declined || !go_on;
  return go_on;
}

void RecordingUi::show_listing(const std::string& title, const Lines& lines) {
  m_current.shown = true;
  m_inner.show_listing(title, lines);
}

void RecordingUi::show_summary(const SummaryView& summary) {
  m_current.shown = true;
  m_entries = static_cast<int>(summary.group_entries.size());
  m_current.summary_shown = true;
  m_inner.show_summary(summary);
}

int RecordingUi::group_selection() {
  const int entry = m_inner.group_selection();
  m_current.group_entry = entry;
  m_current.group_entries = m_entries;
  return entry;
}

OutputDevice RecordingUi::output_device_selection() {
  m_current.device = m_inner.output_device_selection();
  return m_current.device;
}

std::string script_word(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"#") == std::string::npos) {
    return word;
  }
  return "\"" + word + "\"";
}

namespace {

// Commands a script leaves as comments: they write the user's files, or they are the
// front end's own (the help, Exit, where listings go).
bool replayed(const CommandInfo& info) {
  return info.role != Role::WritesData && info.role != Role::WritesFiles && info.role != Role::Window;
}

}  // namespace

std::string session_script(const std::vector<RecordedCommand>& commands) {
  std::ostringstream out;
  out << "# tallix-cli script of a TALLIX session: run it with  tallix-cli --script FILE\n"
         "# One command a line with the answers of its dialogs; see tallix-cli --help.\n";
  // The entry the terminal program has selected: the first after each data summary.
  int selected = 1;
  bool loaded = false;
  for (const RecordedCommand& c : commands) {
    const CommandInfo& info = find_command(c.command);
    std::string line = info.cli_name.empty() ? std::to_string(info.code) : std::string(info.cli_name);
    bool expressible = true;
    for (const std::string& answer : c.answers) {
      expressible = expressible && answer.find('"') == std::string::npos && answer.find('\n') == std::string::npos;
      line += ' ';
      line += script_word(answer);
    }
    const bool failed = c.came_to_nothing();
    if (!replayed(info) || failed || !expressible || (!loaded && info.needs_data)) {
      const char* why = failed         ? "not done in the session"
                        : !expressible ? "an answer a script cannot hold"
                                       : "not replayed: it writes files, shows the help or changes the OUTPUT device";
      out << "# " << line << "   (" << why << ")\n";
      continue;
    }
    // The group the command ran on, where it differs from the one selected.
    if (loaded && c.group_entry > 0 && c.group_entry != selected && info.role != Role::Opens) {
      const bool all = c.group_entries > 0 && c.group_entry == c.group_entries;
      out << "select " << (all ? std::string("all") : std::to_string(c.group_entry)) << '\n';
      selected = c.group_entry;
    }
    out << line << '\n';
    if (info.role == Role::Opens) {
      loaded = true;
    }
    // A data summary selects the first group again, in the terminal program as here.
    if (c.summary_shown) {
      selected = 1;
    }
  }
  return out.str();
}

}  // namespace tallix::app
