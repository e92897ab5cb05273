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

// The table file of an Import command, read; nothing when the dialog is cancelled or the
// file is refused (after its error box).
std::optional<std::pair<std::string, data::TextTable>> read_table_file(CommandContext& p, const FileRequest& dialog) {
  auto path = p.ui.open_file(in_maindir(dialog, p));
  if (!path) {
    return std::nullopt;
  }
  auto table = data::read_text_table(*path);
  if (!table) {
    p.ui.message(Caption::Error, table.error());
    return std::nullopt;
  }
  return std::make_pair(*path, std::move(*table));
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

// A column named by the user: "-" (or nothing) for none.
std::string column_answer(const std::string& answer) { return answer.empty() ? "-" : answer; }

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
  p.display = Display::Nothing;
  if (!p.may_discard_data()) {
    return;
  }
  auto file = read_table_file(p, k_table_dialog);
  if (!file) {
    return;
  }
  const data::TextTable& table = file->second;
  auto answers =
      p.ui.input({"Columns of the table",
                  {"Column of the capture histories:", "Column of the counts (- for one animal a row):",
                   "Column of the groups (- for one group):"},
                  {data::guess_column(table, {"ch", "history", "histories", "capture_history"}),
                   data::guess_column(table, {"freq", "frequency", "count", "counts", "n"}),
                   data::guess_column(table, {"group", "groups", "sex", "grp"})},
                  "The table is separated by " + table.separator + ". Every other column is an individual covariate.",
                  ""});
  if (!answers || answers->size() != 3) {
    return;
  }
  data::HistoryColumns columns{column_answer((*answers)[0]), column_answer((*answers)[1]),
                               column_answer((*answers)[2])};
  store_imported(p, file->first, data::import_histories(table, columns), "Table");
}

void import_records(CommandContext& p) {
  p.display = Display::Nothing;
  if (!p.may_discard_data()) {
    return;
  }
  auto file = read_table_file(p, k_records_dialog);
  if (!file) {
    return;
  }
  const data::TextTable& table = file->second;
  auto answers =
      p.ui.input({"Columns of the capture records",
                  {"Column of the animals:", "Column of the occasions:",
                   "Column of the sites or states (- for one site):", "Column of the groups (- for one group):",
                   "Occasions that are dates: their dates, or FIRST-DATE every N days (- when they are numbers):"},
                  {data::guess_column(table, {"id", "animal", "individual", "ring", "tag", "band"}),
                   data::guess_column(table, {"occasion", "date", "session", "year", "time"}),
                   data::guess_column(table, {"site", "state", "stratum", "area"}),
                   data::guess_column(table, {"group", "groups", "sex", "grp"}), "-"},
                  "One row per capture, separated by " + table.separator + ". Dates are written YYYY-MM-DD.",
                  ""});
  if (!answers || answers->size() != 5) {
    return;
  }
  data::RecordColumns columns{column_answer((*answers)[0]), column_answer((*answers)[1]), column_answer((*answers)[2]),
                              column_answer((*answers)[3]), column_answer((*answers)[4])};
  store_imported(p, file->first, data::import_records(table, columns), "Records");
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
