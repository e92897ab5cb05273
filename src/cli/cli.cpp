// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.hpp"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string_view>

#include "app/command_table.hpp"
#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "common/stop.hpp"
#include "results/export.hpp"

namespace tallix::cli {

namespace {

using app::Caption;

// Raised by SIGINT or SIGTERM: the stop flag every command runs under. The signal's
// number tells which one came.
std::atomic<bool> g_stop{false};
volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_stop_signal(int number) {
  g_signal = number;
  g_stop.store(true, std::memory_order_relaxed);
}

const char* signal_name(int number) { return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "a signal"; }

// Flushes a stream; the reason when it (or an earlier write to it) failed: the errno of
// the failure when it is known (`known`, or the one the flush leaves).
std::optional<std::string> flush_failure(std::ostream& os, int known = 0) {
  errno = 0;
  os.flush();
  if (os) {
    return std::nullopt;
  }
  const int err = known != 0 ? known : errno;
  return err != 0 ? std::string(std::strerror(err)) : std::string("write error");
}

// The scripted port with its output sent to the terminal.
class TerminalUi : public app::ScriptedUi {
 public:
  TerminalUi(std::ostream& out, std::ostream& err, bool quiet, bool history, Format format)
      : m_out(out), m_err(err), m_quiet(quiet), m_history(history), m_format(format) {}

  bool error_shown = false;
  std::string first_error;                      // the text of the first "TALLIX ERROR" message
  // Why a write of a listing to standard output failed, when it did.
  int out_errno = 0;

  void message(Caption caption, const std::string& text) override {
    m_err << app::caption_text(caption) << ": " << text << '\n';
    if (caption == Caption::Error) {
      if (!error_shown) {
        first_error = text;
      }
      error_shown = true;
    }
  }
  void show_listing(const std::string& title, const Lines& lines) override {
    if (m_format != Format::Text || !m_out) {
      return;  // standard output holds the document alone
    }
    errno = 0;
    m_out << "#### " << title << '\n';
    for (const auto& line : lines) {
      m_out << line << '\n';
    }
    m_out.flush();
    if (!m_out && out_errno == 0) {
      out_errno = errno;
    }
  }
  // A script cannot be asked again: an answer that the dialog refuses, or a dialog that
  // runs out of answers and would be cancelled, abandons the command with the reason.
  std::optional<std::vector<std::string>> input(const app::InputRequest& request) override {
    if (!request.refusal.empty()) {
      std::string answers;
      for (const auto& a : m_last_answers) {
        answers += (answers.empty() ? "'" : ", '") + a + "'";
      }
      const bool one = m_last_answers.size() == 1;
      throw app::CommandAbandoned(" " + request.title + (one ? ": the answer " : ": the answers ") + answers +
                                  (one ? " is refused. " : " are refused. ") + request.refusal);
    }
    const bool had_answers = answers_left() > 0;
    auto answers = ScriptedUi::input(request);
    if (!answers && !had_answers) {
      throw app::CommandAbandoned(" " + request.title + ": no answer is left and the default is refused");
    }
    m_last_answers = answers ? *answers : std::vector<std::string>{};
    return answers;
  }
  bool history_wanted() const override { return m_history; }
  void show_summary(const app::SummaryView& summary) override {
    ScriptedUi::show_summary(summary);
    summaries.clear();  // nothing to keep: it is printed
    show_listing("Summary", summary.lines);
  }
  void console(const std::string& line) override {
    if (!m_quiet) {
      m_err << line << '\n';
    }
  }
  void run_help(const std::string& command_line) override {
    m_err << "help: " << command_line << '\n';
    if (std::system(command_line.c_str()) != 0) {
      m_err << "help: the help command failed\n";
    }
  }

 private:
  std::ostream& m_out;
  std::ostream& m_err;
  bool m_quiet;
  bool m_history;
  Format m_format;
  std::vector<std::string> m_last_answers;  // what the last input dialog was answered
};

void print_usage(std::ostream& os) {
  os << "Usage: tallix-cli [OPTIONS] FILE [COMMAND [ANSWER ...] ...]\n"
        "       tallix-cli [OPTIONS] --script SCRIPT   (SCRIPT '-' reads standard input)\n"
        "       OPTIONS: [--quiet] [--history] [--format text|json|csv] [--no-limits]\n"
        "       tallix-cli --help | --version\n"
        "\n"
        "FILE is opened first (\".rh\" as a Verdane file with the occasions it shows, \".csv\", \".tsv\" and\n"
        "\".txt\" as a table of histories with its columns ch, freq and group when it has them, any other\n"
        "as a MARK file with the layout its values make plain) and every group is selected. On the\n"
        "command line, words that are not command names are the answers of the command before them. In a\n"
        "script, one command a line: NAME [ANSWER ...]; answers with blanks go in double quotes; '#'\n"
        "starts a comment.\n"
        "Each dialog of a command takes the next answer of its line; with none left an input dialog\n"
        "takes its default answer and a file dialog is cancelled. The answer !cancel cancels a dialog.\n"
        "An answer that a dialog refuses ends its command on a \"TALLIX ERROR\" message, data unchanged.\n"
        "The desktop program writes such a script of its session (FILE > Save as script...): the\n"
        "commands with the answers they were given and a 'select' line where the group changes;\n"
        "the commands that write files or were cancelled are left in it as comments.\n"
        "\n"
        "Listings go to standard output after a line '#### <title>'; message boxes to standard error as\n"
        "'<caption>: <text>'; diagnostics to standard error (--quiet drops them). --history also prints\n"
        "the History listing of every data summary. A command estimated to run for a minute or more\n"
        "is refused with its estimate unless --no-limits is given. SIGINT (Ctrl+C) or SIGTERM abandons\n"
        "the command running (data unchanged, nothing of it written) and runs no other.\n"
        "Exit status: 0; 1 when a command ended on a \"TALLIX ERROR\" message or a write to standard\n"
        "output or standard error failed; 2 for a usage error or an unknown command; 130 (SIGINT) or\n"
        "143 (SIGTERM) when stopped by that signal.\n"
        "--format json or csv puts the results of every test command on standard output instead, as one\n"
        "JSON document or one CSV table written at the end; a failed run's JSON document has an\n"
        "\"error\" object with the exit status. The formats: " TALLIX_FORMATS_DOC "\n"
        "\n"
        "Commands (name, code, answers):\n"
        "  select N|all                     the group the tests run on (the group pop-up)\n"
        "  output screen|single|global [FILE]  the OUTPUT device (global: FILE receives every listing)\n";
  std::set<std::string_view> listed;
  for (const auto& c : app::command_table()) {
    if (c.cli_name.empty() || !listed.insert(c.cli_name).second) {
      continue;  // a window's own command, or the same command in a second menu
    }
    std::string head = "  " + std::string(c.cli_name) + " (" + std::to_string(c.code) + ")";
    if (head.size() < 35) {
      head.resize(35, ' ');
    } else {
      head += ' ';
    }
    os << head << c.answers << '\n';
  }
}

// One command to run: a command of the command table or one of the two front-end words.
struct Step {
  int line_number = 0;
  std::string name;
  std::optional<app::Command> command;  // none for select and output
  std::vector<std::string> answers;
};

std::optional<int> as_code(std::string_view word) {
  int code = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), code);
  if (ec != std::errc() || end != word.data() + word.size()) {
    return std::nullopt;
  }
  return code;
}

// Resolves a command word (a name, or in scripts also a code); nothing when it names no
// command.
std::optional<Step> resolve(const std::string& word, bool accept_codes) {
  Step step;
  step.name = word;
  if (word == "select" || word == "output") {
    return step;
  }
  const app::CommandInfo* info = app::find_command(std::string_view(word));
  if (info == nullptr && accept_codes) {
    if (auto code = as_code(word)) {
      info = app::find_command_code(*code);
    }
  }
  if (info == nullptr) {
    return std::nullopt;
  }
  step.command = info->command;
  return step;
}

// True when the command opens dialogs, so that the words after it can be its answers.
bool takes_answers(const Step& step) {
  if (!step.command) {
    return true;  // select, output
  }
  const app::CommandInfo& info = app::find_command(*step.command);
  return info.cli_name.empty() || !info.answers.empty();
}

class Runner {
 public:
  Runner(std::ostream& out, std::ostream& err, bool quiet, bool history, Format format)
      : m_out(out), m_err(err), m_format(format), m_ui(out, err, quiet, history, format), m_program(m_ui) {
    m_program.set_abandon_when_stopped(true);
  }

  const app::Program& program() const { return m_program; }

  // Commands estimated to run for a minute or more: refused, or (--no-limits) run.
  void allow_long_work(bool allowed) { m_program.set_long_work(allowed ? app::LongWork::Run : app::LongWork::Refuse); }

  // Runs the steps; returns the exit status.
  int run(const std::vector<Step>& steps) {
    for (const auto& step : steps) {
      const bool went_on = run_step(step);
      if (interrupted(step.name) || !streams_ok()) {
        return finish();
      }
      if (!went_on) {
        return m_usage_error ? k_exit_usage : finish();
      }
    }
    return finish();
  }

  // Opens the data file of the command-line form and selects every group.
  bool open(const std::string& file) {
    const auto ends_with = [&file](std::string_view end) {
      return file.size() > end.size() && file.compare(file.size() - end.size(), end.size(), end) == 0;
    };
    const bool table = ends_with(".csv") || ends_with(".tsv") || ends_with(".txt");
    m_ui.set_answers({file});
    post(ends_with(".rh") ? app::Command::OpenVerdane : table ? app::Command::ImportTable : app::Command::OpenMark);
    if (interrupted("reading " + file) || !m_program.loaded()) {
      return false;
    }
    m_ui.select_group(static_cast<int>(m_program.data().g()) + 1);
    return true;
  }

  // Ends the session; `error` says why it failed before its commands were done (the data
  // file gave no history). Returns the exit status.
  int finish(std::optional<results::SessionError> error = std::nullopt) {
    m_ui.set_answers({});
    m_program.post(app::Command::Exit);
    if (!error && m_ui.error_shown) {
      error = results::SessionError{"command", m_ui.first_error, k_exit_error_box};
    }
    if (m_signal == 0 && streams_ok()) {
      write_document(error);
    }
    streams_ok();
    if (m_signal != 0) {
      return k_exit_signal_base + m_signal;
    }
    if (error) {
      return error->exit_status;
    }
    return m_stream_failed ? k_exit_error_box : k_exit_ok;
  }

  bool stopped_by_signal() const { return m_signal != 0; }

 private:
  // Performs one command under the stop flag of the signals; false when it ended the
  // session (Exit). Its result joins the document of --format json or csv.
  bool post(app::Command command) {
    const StopScope scope(&g_stop);
    app::CommandOutput output = m_program.post(command);
    m_last_stopped = output.stopped;
    if (output.result && m_format != Format::Text) {
      m_results.push_back(std::move(*output.result));
    }
    return !output.ended;
  }

  // True when a signal stopped the work: says which command it abandoned (once).
  bool interrupted(const std::string& what) {
    if (!g_stop.load(std::memory_order_relaxed)) {
      return false;
    }
    if (m_signal == 0) {
      m_signal = g_signal != 0 ? static_cast<int>(g_signal) : SIGINT;
      m_err << app::caption_text(Caption::Error) << ":  Stopped by " << signal_name(m_signal) << ": "
            << (m_last_stopped ? what + " was abandoned, the data are unchanged and nothing of it was written"
                               : "no command after " + what + " was run")
            << '\n';
      m_err.flush();
    }
    return true;
  }

  // Flushes standard output and standard error; false (after a "TALLIX ERROR" line on
  // standard error when it still works) when a write to either failed.
  bool streams_ok() {
    if (m_stream_failed) {
      return false;
    }
    if (auto reason = flush_failure(m_out, m_ui.out_errno)) {
      m_stream_failed = true;
      m_err << app::caption_text(Caption::Error) << ":  Cannot write the standard output: " << *reason << '\n';
    }
    if (flush_failure(m_err)) {
      m_stream_failed = true;
    }
    return !m_stream_failed;
  }

  // With --format json or csv: the session's results as one document on standard output.
  // A JSON document also says why a failed run failed; a CSV table has no place for it.
  void write_document(const std::optional<results::SessionError>& error) {
    errno = 0;
    if (m_format == Format::Csv) {
      m_out << results::csv_table(m_results);
    } else if (m_format == Format::Json) {
      const data::HistorySet& d = m_program.data();
      results::Session session;
      session.program = std::string("tallix-cli ") + TALLIX_VERSION;
      session.data = {d.name, d.kind_file, static_cast<long long>(d.K()), static_cast<long long>(d.g()),
                      static_cast<long long>(d.nsite), data::grouped_flag(d.effX) == 1};
      session.logbook = m_program.logbook();
      session.commands = m_results;
      session.error = error;
      m_out << results::json_document(session);
    }
    m_out.flush();
    if (!m_out && m_ui.out_errno == 0) {
      m_ui.out_errno = errno;
    }
  }

  // A usage error in the middle of the commands: the run stops with status 2; a JSON
  // document still holds the results so far and the error.
  bool usage(const Step& step, const std::string& text) {
    const std::string message = (step.line_number > 0 ? "line " + std::to_string(step.line_number) + ": " : "") + text;
    m_err << "tallix-cli: " << message << '\n';
    if (m_format == Format::Json) {
      write_document(results::SessionError{"usage", message, k_exit_usage});
    }
    m_usage_error = true;
    return false;
  }

  bool run_step(const Step& step) {
    if (step.name == "select") {
      return select(step);
    }
    if (step.name == "output") {
      return output(step);
    }
    const app::CommandInfo& info = app::find_command(*step.command);
    if (info.needs_data && !m_program.loaded()) {
      return usage(step, step.name + " needs data: open a file first");
    }
    m_ui.set_answers(step.answers);
    if (!post(*step.command)) {
      return false;  // exit
    }
    if (m_ui.answers_left() > 0 && !g_stop.load(std::memory_order_relaxed)) {
      m_err << "tallix-cli: " << step.name << ": " << m_ui.answers_left() << " answer(s) not used\n";
    }
    return true;
  }

  bool select(const Step& step) {
    if (step.answers.size() != 1) {
      return usage(step, "select takes one group number or 'all'");
    }
    const int g = static_cast<int>(m_program.data().g());
    if (step.answers[0] == "all") {
      m_ui.select_group(g + 1);
      return true;
    }
    auto n = as_code(step.answers[0]);
    if (!n || *n < 1) {
      return usage(step, "select takes one group number or 'all'");
    }
    if (*n > g) {
      m_err << "tallix-cli: there is no group " << *n << "; group 1 is selected\n";
    }
    m_ui.select_group(*n);
    return true;
  }

  bool output(const Step& step) {
    static const std::pair<const char*, app::OutputDevice> devices[] = {
        {"screen", app::OutputDevice::Screen},
        {"single", app::OutputDevice::SingleStepFile},
        {"global", app::OutputDevice::GlobalFile}};
    if (step.answers.empty()) {
      return usage(step, "output takes screen, single or global [FILE]");
    }
    for (const auto& [word, device] : devices) {
      if (step.answers[0] == word) {
        m_ui.select_output_device(device);
        m_ui.set_answers({step.answers.begin() + 1, step.answers.end()});
        post(app::Command::ChangeOutputDevice);
        return true;
      }
    }
    return usage(step, "output takes screen, single or global [FILE]");
  }

  std::ostream& m_out;
  std::ostream& m_err;
  Format m_format;
  TerminalUi m_ui;
  app::Program m_program;
  std::vector<results::CommandResult> m_results;  // with --format json or csv
  bool m_last_stopped = false;                    // the last command was stopped before it ended
  bool m_usage_error = false;
  bool m_stream_failed = false;  // a write to standard output or standard error failed
  int m_signal = 0;              // the signal that stopped the run, or 0
};

// The format asked for by the options before the first word, read before anything else so
// that a usage error anywhere can be reported in it.
Format requested_format(int argc, char** argv) {
  Format format = Format::Text;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    std::string_view value;
    if (arg == "--format" && k + 1 < argc) {
      value = argv[++k];
    } else if (arg.starts_with("--format=")) {
      value = arg.substr(9);
    } else if (arg == "--script") {
      ++k;
      continue;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      continue;
    } else {
      break;  // the first word: what follows are commands and answers
    }
    format = value == "json" ? Format::Json : value == "csv" ? Format::Csv : Format::Text;
  }
  return format;
}

// A usage error found before any command ran: the message on standard error and, with
// --format json, a document that holds only the error.
int usage_error(std::ostream& out, std::ostream& err, Format format, const std::string& message) {
  err << "tallix-cli: " << message << '\n';
  if (format == Format::Json) {
    results::Session session;
    session.program = std::string("tallix-cli ") + TALLIX_VERSION;
    session.error = results::SessionError{"usage", message, k_exit_usage};
    out << results::json_document(session);
    out.flush();
  }
  return k_exit_usage;
}

}  // namespace

std::vector<ScriptLine> parse_script(std::istream& in) {
  std::vector<ScriptLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    ScriptLine line{number, {}};
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : text) {
      if (quoted) {
        if (c == '"') {
          quoted = false;
        } else {
          word += c;
        }
      } else if (c == '"') {
        quoted = true;
        in_word = true;
      } else if (c == '#') {
        break;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        if (in_word) {
          line.words.push_back(std::move(word));
          word.clear();
          in_word = false;
        }
      } else {
        word += c;
        in_word = true;
      }
    }
    if (in_word) {
      line.words.push_back(std::move(word));
    }
    if (!line.words.empty()) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  bool quiet = false, history = false, no_limits = false;
  const Format asked = requested_format(argc, argv);
  const auto fail = [&](const std::string& message) { return usage_error(out, err, asked, message); };
  Format format = Format::Text;
  std::optional<std::string> script;
  std::vector<std::string> words;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (words.empty() && arg == "--help") {
      print_usage(out);
      return k_exit_ok;
    }
    if (words.empty() && arg == "--version") {
      out << "tallix-cli " << TALLIX_VERSION << '\n';
      return k_exit_ok;
    }
    if (words.empty() && (arg == "--format" || arg.starts_with("--format="))) {
      std::string_view value;
      if (arg == "--format") {
        if (k + 1 >= argc) {
          return fail("--format needs text, json or csv");
        }
        value = argv[++k];
      } else {
        value = arg.substr(9);
      }
      if (value == "text") {
        format = Format::Text;
      } else if (value == "json") {
        format = Format::Json;
      } else if (value == "csv") {
        format = Format::Csv;
      } else {
        return fail("--format takes text, json or csv, not '" + std::string(value) + "'");
      }
    } else if (words.empty() && arg == "--no-limits") {
      no_limits = true;
    } else if (words.empty() && arg == "--quiet") {
      quiet = true;
    } else if (words.empty() && arg == "--history") {
      history = true;
    } else if (words.empty() && !script && arg == "--script") {
      if (k + 1 >= argc) {
        return fail("--script needs a file ('-' for standard input)");
      }
      script = argv[++k];
    } else if (words.empty() && arg.size() > 1 && arg[0] == '-' && arg != "-") {
      const int status = fail("unknown option " + std::string(arg));
      print_usage(err);
      return status;
    } else {
      words.emplace_back(arg);
    }
  }

  Runner runner(out, err, quiet, history, format);
  runner.allow_long_work(no_limits);
  std::vector<Step> steps;
  if (script) {
    if (!words.empty()) {
      return fail("--script takes no other arguments");
    }
    std::vector<ScriptLine> lines;
    if (*script == "-") {
      lines = parse_script(in);
    } else {
      std::ifstream file(*script);
      if (!file) {
        return fail("cannot read " + *script);
      }
      lines = parse_script(file);
    }
    for (auto& line : lines) {
      auto step = resolve(line.words.front(), true);
      if (!step) {
        return fail("line " + std::to_string(line.line_number) + ": unknown command '" + line.words.front() + "'");
      }
      step->line_number = line.line_number;
      step->answers.assign(line.words.begin() + 1, line.words.end());
      steps.push_back(std::move(*step));
    }
    return runner.run(steps);
  }

  if (words.empty()) {
    const int status = fail("no data file and no --script");
    print_usage(err);
    return status;
  }
  for (size_t k = 1; k < words.size(); ++k) {
    auto step = resolve(words[k], false);
    if (step) {
      steps.push_back(std::move(*step));
    } else if (!steps.empty() && takes_answers(steps.back())) {
      steps.back().answers.push_back(words[k]);
    } else {
      return fail("unknown command '" + words[k] + "'");
    }
  }
  if (!runner.open(words.front())) {
    if (runner.stopped_by_signal()) {
      return runner.finish();
    }
    const std::string message = "no history was read from " + words.front();
    err << "tallix-cli: " << message << '\n';
    return runner.finish(results::SessionError{"data", message, k_exit_error_box});
  }
  return runner.run(steps);
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // The second signal takes its default action: a command that does not stop can still
  // be ended.
  action.sa_flags = SA_RESETHAND;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tallix::cli
