// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop and the program state it owns.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.hpp"
#include "app/forwarding_ui.hpp"
#include "app/global_file.hpp"
#include "app/ui_port.hpp"
#include "app/undo.hpp"
#include "common/types.hpp"
#include "data/history_set.hpp"
#include "data/marray.hpp"
#include "results/reading.hpp"

namespace tallix::app {

class Program;

// What happens to a command estimated to run for a minute or more: the user is asked
// (the desktop program), it is refused with its estimate (tallix-cli), or it runs
// (tallix-cli --no-limits).
enum class LongWork { Ask, Refuse, Run };

// What the display step shows after a command (historically `affd`, 0 to 3 in this order).
enum class Display {
  Nothing,  // nothing to show
  Summary,  // the data summary (and the History listing)
  MArray,   // the m-array listing of the selected groups
  Result,   // the last result listing
};

// The 43-asterisk line that follows each group's lines in per-group listings.
inline constexpr std::string_view k_group_separator = "*******************************************";

// A message box a command showed, as it was shown.
struct ShownMessage {
  Caption caption = Caption::Error;
  std::string text;
  bool operator==(const ShownMessage&) const = default;
};

// What one posted command produced, handed back whole to the front end that posted it.
struct CommandOutput {
  Command command = Command::Exit;
  bool ended = false;                  // Exit went through: everything is closed, the loop is over
  Display display = Display::Nothing;  // what the display step showed
  std::string title;                   // the listing shown (Display::Result, Display::MArray); else empty
  Lines listing;
  std::optional<results::CommandResult> result;  // the tests it added, with its listing and console lines
  std::vector<ShownMessage> messages;            // the message boxes it showed, in order
  // The data set or its log-book changed (a transformation, Undo, Redo, an Open): what
  // Undo and the question before discarding the data go by.
  bool data_changed = false;
  bool opened = false;   // a data set was opened or imported
  bool stopped = false;  // stopped from outside before it ended: its changes were taken back
  // Ended early on a stop but kept part of its work, e.g. "stopped after 128 of 1000
  // replicates"; empty otherwise.
  std::string partial;
};

// The UI port a command talks through: every call goes on to the front end's port, and
// the message boxes are also noted in the output of the command running.
class MessageTap : public ForwardingUi {
 public:
  explicit MessageTap(UiPort& inner) : ForwardingUi(inner) {}
  // Where the messages go from now on; nullptr: nowhere (between commands).
  void note_into(std::vector<ShownMessage>* sink) { m_sink = sink; }

  bool warn_before_loading(const std::string& text) override;
  void message(Caption caption, const std::string& text) override;

 private:
  std::vector<ShownMessage>* m_sink = nullptr;
};

// The program state as a command's handler sees it: handlers read and change it, ask the
// user through `ui`, and say what the display step shows. Only the Program that owns it
// makes one; front ends see the state through Program's const accessors.
class CommandContext {
 public:
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  // Error box captioned "TALLIX ERROR"; the command shows nothing afterwards.
  void fail(const std::string& message);

  // Runs body(j) for each selected group j (1-based, in selection order) and builds the
  // result listing: each group's lines followed by the asterisk line (unless
  // with_separator is false). Sets the last listing and its title; displays the result.
  void run_per_group(const std::string& listing_title, const std::function<Lines(int)>& body,
                     bool with_separator = true);

  // Shows a listing under a title through the current output device (screen, single
  // step file or global file).
  void show_through_device(const std::string& listing_title, const Lines& lines);

  // The data changed: called by every handler that stores a new data set. Empties the
  // m-array and forgets the overall multisite results of the old data.
  void data_changed();

  // Adds one group's test to the result of the command now running. After the command's
  // listing is shown, a command that added tests hands its result (with its listing and
  // console lines) to the front end through ui.show_result and in its output.
  void add_test(results::TestResult test);

  // One console line of the command now running: shown through ui.console and kept as
  // the details of its result.
  void console(const std::string& line);

  // The m-array of the current data, built first when it is empty.
  const data::MArray& ensure_marray();

  // True when no m-array is held, or the one held has no entry (K <= 1 or no capture).
  bool marray_empty() const { return !marray || marray->empty(); }

  // Asks before the transformed data are discarded (Open, Exit) when they have not been
  // written; true when they may go. A front end that asked already, before its own file
  // dialog, sets discard_agreed: the next question is then taken as answered yes.
  bool may_discard_data();

  // Output device changed (Command::ChangeOutputDevice): reads the pop-up, closes the global file, and
  // for "New global file" asks for a new one.
  void change_output_device();

  // Takes a data set as every Open and Import does once it is read: a new log-book and
  // undo history, the data commands enabled, nsite derived from the histories, and the data
  // summary to be shown once the command ends.
  void open_data(data::HistorySet opened);

  // The row of the command running: a handler shared by several rows reads its own.
  const CommandInfo& running() const { return *m_running; }

  UiPort& ui;                 // the front end's port, its messages noted in the output
  data::HistorySet data;      // current data set; empty before the first Open
  bool loaded = false;        // a successful Open happened in this run
  bool discard_agreed = false;
  // A command whose stop flag was raised while it ran is abandoned even when it ended
  // early and would show what it had done (the bootstrap's replicates so far): its
  // changes are taken back and nothing is shown or written.
  bool abandon_when_stopped = false;
  LongWork long_work = LongWork::Ask;
  double long_work_seconds = 60;  // from this estimate on, a command counts as long
  // How the command running ended when it kept part of its work after a stop, e.g.
  // "stopped after 128 of 1000 replicates"; empty otherwise.
  std::string last_partial;
  Lines logbook;              // transformations since the last Open
  Display display = Display::Nothing;  // what the display step shows (historically `affd`)
  Lines last_listing;         // lines of the last result listing (historically `strresult`)
  std::string last_title;     // title of the last result listing
  OutputDevice device = OutputDevice::Screen;  // the OUTPUT device (historically `mod_affd`)
  GlobalFile global_file;     // the file of "New global file" (historically `fid_file`)
  std::vector<int> selected_groups;  // 1-based, in order; empty before the first summary
                                     // (historically `ggg`)
  bool summary_shown = false;
  std::string maindir;        // folder of the last data file read
  std::string help_command;   // the help command line (setting)
  std::optional<data::MArray> marray;  // R, m and never of the current data, once built
  std::map<int, results::TestResult> overall_results;  // the last "Sum of MultiSite TESTs" of each
                                                       // group on the current data
  UndoLog undo_log;           // the data set and log-book before each change, and whether they were written

 private:
  friend class Program;
  explicit CommandContext(UiPort& port);

  const CommandInfo* m_running = nullptr;  // the row of the command now running
  results::CommandResult m_result;         // the result of the command now running
  std::string m_shown_title;               // the listing the command showed, as it was shown
  Lines m_shown_lines;
};

// The command loop: takes posted commands one at a time and hands back what each
// produced. Its state is read through const accessors; only the handlers, through the
// CommandContext they are given, change it.
class Program {
 public:
  explicit Program(UiPort& ui);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Performs one posted command: reads the group selection, runs the command's handler
  // (after the checks of its row), runs the display step, and returns what it produced.
  // Exit closes everything and returns ended (unless the user keeps unwritten data).
  CommandOutput post(Command command);

  // Asks before the transformed data are discarded (a front end's own Open, a session)
  // when they have not been written; true when they may go.
  bool may_discard_data() { return m_context.may_discard_data(); }
  // A front end that asked already, before its own file dialog: the next question is
  // taken as answered yes (until it is cleared again).
  void set_discard_agreed(bool agreed) { m_context.discard_agreed = agreed; }

  // Settings of the front end.
  void set_long_work(LongWork how) { m_context.long_work = how; }
  void set_long_work_seconds(double seconds) { m_context.long_work_seconds = seconds; }
  void set_abandon_when_stopped(bool abandon) { m_context.abandon_when_stopped = abandon; }
  void set_help_command(std::string command_line) { m_context.help_command = std::move(command_line); }

  // A data set taken outside any command, as an Open takes it, for a front end that
  // holds its data itself (the R package): the data summary is shown at once, so the
  // group selection applies to the next command posted.
  void take_data(data::HistorySet opened);

  // The state a saved session left: its data set (shown, with its group pop-up, when
  // `loaded`), log-book and folder; nothing to undo, nothing unwritten, nothing shown.
  void restore(data::HistorySet data, Lines logbook, std::string maindir, bool loaded);

  // The state, read only.
  const data::HistorySet& data() const { return m_context.data; }
  bool loaded() const { return m_context.loaded; }
  const Lines& logbook() const { return m_context.logbook; }
  const UndoLog& undo_log() const { return m_context.undo_log; }
  const std::string& maindir() const { return m_context.maindir; }
  const std::vector<int>& selected_groups() const { return m_context.selected_groups; }
  const GlobalFile& global_file() const { return m_context.global_file; }
  const std::string& help_command() const { return m_context.help_command; }
  const std::optional<data::MArray>& marray() const { return m_context.marray; }

 private:
  void dispatch(const CommandInfo& info);
  void show_display();
  void read_selection();
  void hand_over_result(const CommandInfo& info, CommandOutput& out);

  MessageTap m_port;
  CommandContext m_context;
};

// The help page: the one installed with the program (relative to its binary), else the
// one of the source tree.
std::string help_page();

// The help command line: the setting TALLIX_HELP_COMMAND, else the desktop's opener on
// the help page shipped with the program. The desktop program shows the page in its own
// help window when the command is this default one without the setting.
std::string default_help_command();

// Lines of the data summary for a data set: six lines, and a seventh naming the groups
// when some have names.
Lines summary_lines(const data::HistorySet& d);

// The History listing: a header line with 1..K+g, then X(i,:) and effX(i,:) per row,
// every value as "%4d", with one blank more before a value that fills its field (a count
// of 1000 or more), so that it never touches the value before it.
Lines history_listing(const data::HistorySet& d);
// Line `line` of the History listing (0 the header, i the history of row i - 1), for
// front ends that make the lines of a long listing only when they are shown.
std::string history_line(const data::HistorySet& d, Index line);
// The same made from its parts: the header of K + g columns, and the line of a history
// from its K sites and g counts.
std::string history_header_line(Index columns);
std::string history_values_line(std::span<const Count> values);

// The overall multisite test of group j ("Sum of MultiSite TESTs": Test3G, Test M, both
// fits with the rank dialog), kept in p.overall_results for "Summary and c-hat".
results::TestResult overall_of_group(CommandContext& p, int j);

// The evidence of the global test of the groups summed, without the fits: the single-site
// test (TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL, with transience and trap-dependence) or
// the multisite JMV test (Test3G + Test M, with WBWA), as "Summary and c-hat" reads it.
results::Evidence global_evidence(CommandContext& p, const std::vector<int>& groups);

// The "m-array" listing of the selected groups (the display step for Display::MArray),
// built from the held m-array, which is rebuilt first when empty.
Lines marray_display(CommandContext& p);

}  // namespace tallix::app
