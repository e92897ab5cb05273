// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that load or check data files, and the commands of the main window's
// buttons and output device.
#include <filesystem>

#include "app/command_table.hpp"
#include "app/dialogs.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "common/text.hpp"
#include "data/capture_table.hpp"
#include "data/file_name.hpp"
#include "data/mark.hpp"
#include "data/verdane.hpp"
#include "transform/data_set.hpp"

namespace tallix::app {

namespace {

namespace fs = std::filesystem;

const FileRequest k_history_dialog_rh{"file with capture histories ", "*.rh", "", ""};
const FileRequest k_history_dialog_inp{"file with capture histories ", "*.inp", "", ""};
// The imports ask with Open's own title: the desktop program names its window and its
// recent files after the file chosen in that dialog.
const FileRequest k_table_dialog{"file with capture histories ", "*.*", "", ""};
const FileRequest k_records_dialog{"file with capture histories ", "*.*", "", ""};

FileRequest in_maindir(FileRequest request, const CommandContext& p) {
  request.start_dir = p.maindir;
  return request;
}

std::string folder_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A Verdane file read and split into histories and counts, as Open and Append take it.
struct LoadedFile {
  HistoryMatrix X;
  CountMatrix effX;
  std::string name;
};

enum class Outcome { Loaded, Nothing, Failed };

// Read, then "Confirm occasions and split". Nothing when a dialog is cancelled; Failed
// after an error box (a file that announces no history is refused as well: opening it
// would silently do nothing).
Outcome load_verdane(CommandContext& p, LoadedFile& out) {
  auto path = p.ui.open_file(in_maindir(k_history_dialog_rh, p));
  if (!path) {
    return Outcome::Nothing;
  }
  auto table = data::read_verdane(*path);
  if (!table) {
    p.ui.message(Caption::Error, table.error());
    return Outcome::Failed;
  }
  if (table->nh == 0) {
    p.ui.message(Caption::Error, " Error on the line :1, the header announces 0 histories: there is nothing to load");
    return Outcome::Failed;
  }
  p.maindir = folder_of(*path);
  const Index nc = table->nc;
  auto K = ask_whole_number(
      p.ui, {"Input number of occasion", "Enter the number of occasion if the estimation is not correct:",
             "How many of the " + std::to_string(nc) +
                 " columns of each line are capture occasions; the columns after them are the counts of the groups.",
             num2str(static_cast<double>(data::infer_occasions(*table))), check_within(1, nc)});
  if (!K) {
    return Outcome::Nothing;
  }
  auto split = data::split_verdane(*table, static_cast<Index>(*K));
  if (!split) {
    p.ui.message(Caption::Error, split.error());
    return Outcome::Failed;
  }
  out.X = std::move(split->X);
  out.effX = std::move(split->effX);
  out.name = data::base_name(*path);
  return Outcome::Loaded;
}

// What every successful Open does after the reader.
void store_opened(CommandContext& p, HistoryMatrix X, CountMatrix effX, std::string name, const char* kind,
                  std::string state_letters = {}, std::vector<std::string> group_names = {}) {
  data::HistorySet opened;
  opened.X = std::move(X);
  opened.effX = std::move(effX);
  opened.name = std::move(name);
  opened.kind_file = kind;
  opened.state_letters = std::move(state_letters);
  opened.group_names = std::move(group_names);
  p.open_data(std::move(opened));
}

// A column an Import command asks for: its question, and the header names that column
// usually has (the guess offered), or a fixed answer when no header name helps.
struct ColumnQuestion {
  std::string prompt;
  std::vector<std::string_view> usual_names;
  std::string fixed_answer;
};

// What an Import command learnt before it reads any history: the file, its table and the
// user's columns ("-" for a column not given), one per question.
struct ImportStart {
  std::string path;
  data::TextTable table;
  std::vector<std::string> columns;
};

// The start both Import commands share: the question before discarding the data held, the
// file (refused after its error box when it is no table), then the columns, offered as
// guessed from the table's header. `note` is told the table's separator. Nothing when the
// user gives up anywhere.
std::optional<ImportStart> start_import(CommandContext& p, const FileRequest& dialog, std::string title,
                                        const std::vector<ColumnQuestion>& questions,
                                        std::string (*note)(const std::string& separator)) {
  p.display = Display::Nothing;
  if (!p.may_discard_data()) {
    return std::nullopt;
  }
  auto path = p.ui.open_file(in_maindir(dialog, p));
  if (!path) {
    return std::nullopt;
  }
  auto table = data::read_text_table(*path);
  if (!table) {
    p.ui.message(Caption::Error, table.error());
    return std::nullopt;
  }
  InputRequest request{std::move(title), {}, {}, note(table->separator), ""};
  for (const ColumnQuestion& q : questions) {
    request.prompts.push_back(q.prompt);
    request.defaults.push_back(q.usual_names.empty() ? q.fixed_answer : data::guess_column(*table, q.usual_names));
  }
  auto answers = p.ui.input(request);
  if (!answers || answers->size() != questions.size()) {
    return std::nullopt;
  }
  for (std::string& answer : *answers) {
    if (answer.empty()) {
      answer = "-";
    }
  }
  return ImportStart{std::move(*path), std::move(*table), std::move(*answers)};
}

// What both Import commands do once the table is turned into histories: the same data
// set, log-book and undo as Open, and one message saying what was read.
void store_imported(CommandContext& p, const std::string& path, Expected<data::ImportedData> imported,
                    const char* kind) {
  if (!imported) {
    p.ui.message(Caption::Error, imported.error());
    return;
  }
  std::string notes;
  for (const auto& note : imported->notes) {
    notes += (notes.empty() ? "" : "\n") + note;
  }
  p.maindir = folder_of(path);
  p.ui.message(Caption::Message, notes);
  store_opened(p, std::move(imported->X), std::move(imported->effX), data::base_name(path), kind,
               std::move(imported->letters), std::move(imported->group_names));
}

template <typename Verifier>
void verify(CommandContext& p, const FileRequest& dialog, Verifier verifier) {
  auto path = p.ui.open_file(in_maindir(dialog, p));
  if (!path) {
    return;
  }
  const data::VerifyReport report = verifier(*path);
  for (const auto& warning : report.warnings) {
    p.ui.message(Caption::WarningUpper, warning);
  }
  if (!report.ok()) {
    p.ui.message(Caption::Error, report.error());
  } else {
    p.ui.message(Caption::Message, " FILE seems OK ");
  }
}

}  // namespace

namespace handlers {

void open_verdane(CommandContext& p) {
  if (!p.may_discard_data()) {
    p.display = Display::Nothing;
    return;
  }
  LoadedFile file;
  switch (load_verdane(p, file)) {
    case Outcome::Loaded:
      store_opened(p, std::move(file.X), std::move(file.effX), std::move(file.name), "Verdane");
      break;
    case Outcome::Nothing:
    case Outcome::Failed:
      p.display = Display::Nothing;
      break;
  }
}

void open_mark(CommandContext& p) {
  p.display = Display::Nothing;
  if (!p.may_discard_data()) {
    return;
  }
  auto path = p.ui.open_file(in_maindir(k_history_dialog_inp, p));
  if (!path) {
    return;
  }
  auto file = data::read_mark(*path);
  if (!file) {
    p.ui.message(Caption::Error, file.error());
    return;
  }
  if (file->X.rows() == 0) {
    p.ui.message(Caption::Error, " The file holds no history: there is nothing to load");
    return;
  }
  auto covariates = p.ui.mark_layout({*file, fs::path(*path).filename().string(), data::plain_covariates(*file)});
  if (!covariates) {
    return;
  }
  // Columns that look like measurements are said before anything is loaded (worked out
  // before the counts are taken out of the file).
  const auto warning = data::layout_warning(*file, *covariates);
  auto counts = data::mark_group_counts(std::move(*file), *covariates);
  if (!counts) {
    p.ui.message(Caption::Error, counts.error());
    return;
  }
  if (warning && !p.ui.warn_before_loading(*warning)) {
    return;
  }
  p.maindir = folder_of(*path);
  if (!file->letters.empty()) {
    p.ui.message(Caption::Message, data::letters_message(file->letters));
  }
  if (file->unsampled > 0) {
    p.ui.message(Caption::WarningUpper, data::unsampled_message(file->unsampled));
  }
  std::vector<std::string> names = std::move(file->group_labels);
  if (!names.empty()) {
    names.resize(static_cast<std::size_t>(counts->cols()));  // labels of covariate columns, if any, go
  }
  store_opened(p, std::move(file->X), std::move(*counts), data::base_name(*path), "Mark", std::move(file->letters),
               std::move(names));
}

void import_table(CommandContext& p) {
  static const std::vector<ColumnQuestion> questions{
      {"Column of the capture histories:", {"ch", "history", "histories", "capture_history"}, ""},
      {"Column of the counts (- for one animal a row):", {"freq", "frequency", "count", "counts", "n"}, ""},
      {"Column of the groups (- for one group):", {"group", "groups", "sex", "grp"}, ""}};
  auto start = start_import(p, k_table_dialog, "Columns of the table", questions, [](const std::string& separator) {
    return "The table is separated by " + separator + ". Every other column is an individual covariate.";
  });
  if (!start) {
    return;
  }
  const auto& c = start->columns;
  store_imported(p, start->path, data::import_histories(start->table, {c[0], c[1], c[2]}), "Table");
}

void import_records(CommandContext& p) {
  static const std::vector<ColumnQuestion> questions{
      {"Column of the animals:", {"id", "animal", "individual", "ring", "tag", "band"}, ""},
      {"Column of the occasions:", {"occasion", "date", "session", "year", "time"}, ""},
      {"Column of the sites or states (- for one site):", {"site", "state", "stratum", "area"}, ""},
      {"Column of the groups (- for one group):", {"group", "groups", "sex", "grp"}, ""},
      {"Occasions that are dates: their dates, or FIRST-DATE every N days (- when they are numbers):", {}, "-"}};
  auto start =
      start_import(p, k_records_dialog, "Columns of the capture records", questions, [](const std::string& separator) {
        return "One row per capture, separated by " + separator + ". Dates are written YYYY-MM-DD.";
      });
  if (!start) {
    return;
  }
  const auto& c = start->columns;
  store_imported(p, start->path, data::import_records(start->table, {c[0], c[1], c[2], c[3], c[4]}), "Records");
}

// Append leaves the display selector as the previous command left it.
void append_verdane(CommandContext& p) {
  LoadedFile file;
  switch (load_verdane(p, file)) {
    case Outcome::Failed:
      return;
    case Outcome::Nothing:
      p.ui.message(Caption::Error, " FILE is empty");
      return;
    case Outcome::Loaded:
      break;
  }
  auto appended = transform::append(p.data, file.X, file.effX, std::move(file.name));
  if (!appended) {
    p.ui.message(Caption::Error, appended.error());
    return;
  }
  p.data = std::move(*appended);
  // The m-array of the old data no longer describes the data set.
  p.data_changed();
}

void logbook(CommandContext& p) {
  p.last_listing = p.logbook;
  p.last_title = "log-book since the last load";
  p.display = Display::Result;
}

// Undo puts back the data set and log-book as they were before the last command that
// changed them; Redo puts back what the last Undo took back.
void undo_redo(CommandContext& p) {
  const bool undo = p.running().command == Command::Undo;
  if (!(undo ? p.undo_log.undo(p.data, p.logbook) : p.undo_log.redo(p.data, p.logbook))) {
    p.fail(undo ? " There is nothing to undo." : " There is nothing to redo.");
    return;
  }
  p.data_changed();
  p.display = Display::Summary;
}

// Also the summary panel's own "Help" button, which lies over the main window's: else the
// help could not be reached once data are loaded.
void help(CommandContext& p) {
  p.ui.run_help(p.help_command);
  p.display = Display::Nothing;
}

void verify_verdane(CommandContext& p) {
  verify(p, k_history_dialog_rh, [](const std::string& path) { return data::verify_verdane(path); });
}

void verify_mark(CommandContext& p) {
  verify(p, k_history_dialog_inp, [](const std::string& path) { return data::verify_mark(path); });
}

void change_output_device(CommandContext& p) { p.change_output_device(); }

void results_closed(CommandContext& p) { p.ui.console("plus d'ecran"); }

}  // namespace handlers

}  // namespace tallix::app
