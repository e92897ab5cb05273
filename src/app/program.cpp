// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <numeric>

#include "app/command_table.hpp"
#include "app/preconditions.hpp"
#include "common/file_write.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "gof/marray.hpp"
#include "results/reading.hpp"

namespace tallix::app {

const char* caption_text(Caption caption) {
  switch (caption) {
    case Caption::Error:
      return "TALLIX ERROR";
    case Caption::Message:
      return "TALLIX MESSAGE";
    case Caption::Warning:
      return "TALLIX Warning";
    case Caption::WarningUpper:
      return "TALLIX WARNING";
  }
  return "TALLIX ERROR";
}

std::string help_page() {
  // Installed: the documentation folder next to the binary's folder; else the source tree.
  std::error_code error;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed = binary.parent_path() / TALLIX_DOC_FROM_BIN / "help.html";
    if (std::filesystem::exists(installed, error)) {
      return installed.lexically_normal().string();
    }
  }
  return std::string(TALLIX_DOC_DIR) + "/help.html";
}

std::string default_help_command() {
  if (const char* setting = std::getenv("TALLIX_HELP_COMMAND"); setting != nullptr && *setting != '\0') {
    return setting;
  }
  const std::string page = help_page();
  std::string quoted = "'";
  for (char c : page) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return "xdg-open " + quoted + "'";
}

bool MessageTap::warn_before_loading(const std::string& text) {
  // Noted as the box it is by default; a front end that asks instead shows the same text.
  if (m_sink != nullptr) {
    m_sink->push_back({Caption::WarningUpper, text});
  }
  return m_inner.warn_before_loading(text);
}

void MessageTap::message(Caption caption, const std::string& text) {
  if (m_sink != nullptr) {
    m_sink->push_back({caption, text});
  }
  m_inner.message(caption, text);
}

CommandContext::CommandContext(UiPort& port) : ui(port), help_command(default_help_command()) {}

Program::Program(UiPort& ui) : m_port(ui), m_context(m_port) {}

Program::~Program() = default;

CommandOutput Program::post(Command command) {
  CommandContext& c = m_context;
  CommandOutput out;
  out.command = command;
  m_port.note_into(&out.messages);
  struct StopNoting {
    MessageTap& port;
    ~StopNoting() { port.note_into(nullptr); }
  } stop_noting{m_port};
  read_selection();
  if (command == Command::Exit) {
    if (!c.may_discard_data()) {
      return out;
    }
    c.global_file.close();
    c.ui.close_results_window();
    out.ended = true;
    return out;
  }
  c.m_result = results::CommandResult{};
  c.m_shown_title.clear();
  c.m_shown_lines.clear();
  c.last_partial.clear();
  const std::uint64_t version_before = c.undo_log.version();
  const std::uint64_t opened_before = c.undo_log.opened_count();
  try {
    const CommandInfo& info = find_command(command);
    dispatch(info);
    show_display();
    out.display = c.display;
    hand_over_result(info, out);
  } catch (const CommandAbandoned& e) {
    c.fail(e.what());
  } catch (const Cancelled&) {
    // Stopped from outside: what the command had done to the data is taken back and
    // nothing is shown; earlier results stay as they were.
    c.ui.progress_close();
    c.display = Display::Nothing;
    out.stopped = true;
  } catch (const std::bad_alloc&) {
    c.fail(" Not enough memory for this command.");
  } catch (const std::exception& e) {
    c.fail(std::string(" The command failed: ") + e.what());
  }
  if (out.display == Display::Result || out.display == Display::MArray) {
    out.title = c.m_shown_title;
    out.listing = c.m_shown_lines;
  }
  out.opened = c.undo_log.opened_count() != opened_before;
  out.data_changed = c.undo_log.version() != version_before;
  out.partial = c.last_partial;
  return out;
}

void Program::dispatch(const CommandInfo& info) {
  CommandContext& c = m_context;
  if (info.needs_data && !c.loaded) {
    return;  // its menu entry is still disabled
  }
  if (refuse_before_work(c, info)) {
    return;
  }
  // The commands that may change the data set: Undo can take back what they did.
  const bool recorded = c.loaded && info.changes_data;
  // A front end that wants a stopped command abandoned whole (tallix-cli on a signal) has
  // it thrown away here even when it ended early on the flag and kept what it had done.
  c.m_running = &info;
  const auto run_handler = [&] {
    info.handler(c);
    if (c.abandon_when_stopped) {
      throw_if_stop_requested();
    }
  };
  if (!recorded) {
    run_handler();
    return;
  }
  c.undo_log.before(c.data, c.logbook, std::string(info.label));
  try {
    run_handler();
  } catch (const Cancelled&) {
    c.undo_log.restore(c.data, c.logbook);
    throw;
  } catch (...) {
    c.undo_log.after(c.data, c.logbook);
    throw;
  }
  c.undo_log.after(c.data, c.logbook);
}

bool CommandContext::may_discard_data() {
  if (discard_agreed) {
    discard_agreed = false;
    return true;
  }
  if (!loaded || !undo_log.unwritten()) {
    return true;
  }
  return ui.confirm("TALLIX", "The transformed data have not been written to a file. Discard them?");
}

void CommandContext::fail(const std::string& message) {
  ui.message(Caption::Error, message);
  display = Display::Nothing;
}

void CommandContext::run_per_group(const std::string& listing_title, const std::function<Lines(int)>& body,
                                   bool with_separator) {
  Lines out;
  for (int j : selected_groups) {
    Lines lines = body(j);
    out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    if (with_separator) {
      out.emplace_back(k_group_separator);
    }
  }
  last_listing = std::move(out);
  last_title = listing_title;
  display = Display::Result;
}

void CommandContext::data_changed() {
  data.forget_facts();
  marray.reset();
  overall_results.clear();
}

void CommandContext::add_test(results::TestResult test) {
  if (test.group > 0 && test.group_name.empty()) {
    test.group_name = data::group_name(data, test.group);
  }
  // A sum over groups that does not say which is over the selected ones.
  if (test.group == 0 && test.groups.empty()) {
    test.groups = selected_groups;
    test.all_groups = static_cast<Index>(selected_groups.size()) == data.g();
  }
  // Each test of fit carries its own reading; the c-hat summaries and the bootstrap come
  // with theirs, read from the whole evidence.
  if (!test.reading) {
    if (const auto evidence = results::evidence_of(test)) {
      test.reading = results::read(*evidence);
    }
  }
  m_result.tests.push_back(std::move(test));
}

void CommandContext::console(const std::string& line) {
  m_result.details.push_back(line);
  ui.console(line);
}

void Program::hand_over_result(const CommandInfo& info, CommandOutput& out) {
  CommandContext& c = m_context;
  if (c.m_result.tests.empty() || (c.display != Display::Result && c.display != Display::MArray)) {
    return;
  }
  results::CommandResult& result = c.m_result;
  result.command = std::string(info.cli_name);
  result.title = c.m_shown_title;
  result.listing = c.m_shown_lines;
  result.data_file = c.data.name;
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  }
  result.time = stamp;
  c.ui.show_result(result);
  out.result = std::move(result);
  c.m_result = results::CommandResult{};
}

const data::MArray& CommandContext::ensure_marray() {
  if (marray_empty()) {
    marray = gof::marraymsite(data.X, data.effX);
  }
  return *marray;
}

void CommandContext::show_through_device(const std::string& listing_title, const Lines& lines) {
  m_shown_title = listing_title;
  m_shown_lines = lines;
  ui.show_listing(listing_title, lines);
  if (device == OutputDevice::SingleStepFile) {
    auto path = ui.save_file({k_device_file_title, "*.*", maindir, ""});
    if (!path) {
      return;
    }
    std::string bytes;
    for (const auto& line : lines) {
      bytes += line;
      bytes += '\n';
    }
    if (const Status written = write_file_atomic(*path, bytes); !written.ok()) {
      ui.message(Caption::Error, " " + written.error());
    }
  } else if (device == OutputDevice::GlobalFile) {
    if (const Status written = global_file.append(lines); !written.ok()) {
      ui.message(Caption::Error, written.error());
    }
  }
}

void Program::show_display() {
  CommandContext& c = m_context;
  switch (c.display) {
    case Display::Summary: {
      c.data.group = data::grouped_flag(c.data.effX);
      SummaryView view;
      view.lines = summary_lines(c.data);
      for (Index j = 1; j <= c.data.g(); ++j) {
        const std::string name = data::group_name(c.data, j);
        view.group_entries.push_back(name.empty() ? std::to_string(j) : std::to_string(j) + " " + name);
      }
      view.group_entries.emplace_back("all");
      c.ui.show_summary(view);
      c.summary_shown = true;
      if (c.ui.history_wanted()) {
        c.ui.show_history(c.data);
      }
      c.data_changed();
      break;
    }
    case Display::MArray:
      c.show_through_device("m-array", marray_display(c));
      break;
    case Display::Result:
      c.show_through_device(c.last_title, c.last_listing);
      break;
    case Display::Nothing:
      break;
  }
}

void Program::read_selection() {
  CommandContext& c = m_context;
  if (!c.summary_shown) {
    return;
  }
  const int g = static_cast<int>(c.data.g());
  int v = c.ui.group_selection();
  if (v > g + 1 || v < 1) {
    v = 1;
  }
  c.selected_groups.clear();
  if (v == g + 1) {
    c.selected_groups.resize(static_cast<size_t>(g));
    std::iota(c.selected_groups.begin(), c.selected_groups.end(), 1);
  } else {
    c.selected_groups.push_back(v);
  }
}

void CommandContext::change_output_device() {
  device = ui.output_device_selection();
  global_file.close();
  if (device == OutputDevice::GlobalFile) {
    auto path = ui.save_file({k_device_file_title, "*.*", maindir, ""});
    if (path) {
      if (const Status chosen = global_file.open(*path); !chosen.ok()) {
        ui.message(Caption::Error, chosen.error());
      }
    }
  }
  display = Display::Nothing;
}

void CommandContext::open_data(data::HistorySet opened) {
  data = std::move(opened);
  data::settle(data, data::Change::Opened);
  logbook.clear();
  undo_log.opened();
  if (!loaded) {
    loaded = true;
    ui.enable_data_commands();
  }
  data_changed();
  display = Display::Summary;
}

void Program::take_data(data::HistorySet opened) {
  m_context.open_data(std::move(opened));
  show_display();
}

void Program::restore(data::HistorySet data, Lines logbook, std::string maindir, bool loaded) {
  CommandContext& c = m_context;
  c.data = std::move(data);
  c.logbook = std::move(logbook);
  c.maindir = std::move(maindir);
  c.undo_log.opened();
  c.data_changed();
  c.display = Display::Nothing;
  if (loaded) {
    c.loaded = true;
    c.summary_shown = true;
    c.data.group = data::grouped_flag(c.data.effX);
  }
}

namespace {

// The number of animals: the counts' magnitudes added over every history and group, digit
// for digit (a double would round it above 2^53). The groups' totals are kept up to
// 2^64 - 1; a larger sum is said to be at least that.
std::string animals_text(const data::HistorySet& d) {
  std::uint64_t total = 0;
  bool beyond = false;
  for (const std::uint64_t group : d.facts()->magnitude) {
    beyond = beyond || group == UINT64_MAX || __builtin_add_overflow(total, group, &total);
  }
  return beyond ? "at least " + std::to_string(UINT64_MAX) : std::to_string(total);
}

}  // namespace

Lines summary_lines(const data::HistorySet& d) {
  Lines lines{
      join_trimmed({"Name of the file => ", d.name}),
      join_trimmed({"File of type : ", d.kind_file}),
      join_trimmed({"Number of occasions = ", std::to_string(d.K())}),
      join_trimmed({"Number of groups = ", std::to_string(d.g())}),
      join_trimmed({"Number of sites = ", std::to_string(d.nsite)}),
      d.group == 1 ? "Grouped is on" : "Grouped is off",
      // A line of a data file may stand for many animals: both numbers.
      join_trimmed({"Number of histories = ", std::to_string(d.N())}),
      join_trimmed({"Number of animals = ", animals_text(d)}),
  };
  // Named groups: one more line, "Groups : 1 = males, 2 = females".
  std::string names;
  for (Index j = 1; j <= d.g(); ++j) {
    const std::string name = data::group_name(d, j);
    if (!name.empty()) {
      names += (names.empty() ? "" : ", ") + std::to_string(j) + " = " + name;
    }
  }
  if (!names.empty()) {
    lines.push_back("Groups : " + names);
  }
  return lines;
}

std::string history_line(const data::HistorySet& d, Index line) {
  const Index K = d.K();
  const Index g = d.g();
  if (line == 0) {
    return history_header_line(K + g);
  }
  std::vector<Count> row(static_cast<size_t>(K + g));
  const Index i = line - 1;
  for (Index t = 0; t < K; ++t) {
    row[static_cast<size_t>(t)] = d.X(i, t);
  }
  for (Index l = 0; l < g; ++l) {
    row[static_cast<size_t>(K + l)] = d.effX(i, l);
  }
  return history_values_line(row);
}

std::string history_header_line(Index columns) {
  std::vector<double> header(static_cast<size_t>(columns));
  std::iota(header.begin(), header.end(), 1.0);
  return format_values("%4d", header);
}

std::string history_values_line(std::span<const Count> values) {
  // "%4d" of each value. Values of at most four characters (sites, and nearly every count
  // of animals) are written here, a hundred times faster than a format: a History
  // listing of a large file is made line by line as it is shown. Others in full. A value
  // that fills its whole field (a count of 1000 animals or more) would touch the value
  // before it ("01040" after an occasion of 0): on screen it gets one blank before.
  std::string out;
  out.reserve(4 * values.size());
  for (const Count v : values) {
    const size_t start = out.size();
    if (v >= -999 && v <= 9999) {
      char field[4] = {' ', ' ', ' ', ' '};
      int n = static_cast<int>(v);
      const bool negative = n < 0;
      n = negative ? -n : n;
      int at = 3;
      do {
        field[at--] = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n > 0);
      if (negative) {
        field[at] = '-';
      }
      out.append(field, 4);
    } else {
      out += std::to_string(v);  // five characters or more: no padding
    }
    if (start > 0 && out[start] != ' ') {
      out.insert(start, 1, ' ');
    }
  }
  return out;
}

Lines history_listing(const data::HistorySet& d) {
  Lines lines;
  lines.reserve(static_cast<size_t>(d.N()) + 1);
  for (Index line = 0; line <= d.N(); ++line) {
    lines.push_back(history_line(d, line));
  }
  return lines;
}

void UiPort::show_history(const data::HistorySet& data) { show_listing("History", history_listing(data)); }

}  // namespace tallix::app
