// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that write the data set to files: Verdane, RELEASE, Korvo, MARK and the
// cohort files. Each asks for its file, writes it whole through a temporary file in the
// target folder, and reports a failed write in an error box; the data never change.
#include <filesystem>
#include <string>

#include "app/handlers.hpp"
#include "app/program.hpp"
#include "common/file_write.hpp"
#include "data/cohort_files.hpp"
#include "data/history_writers.hpp"
#include "data/korvo.hpp"

namespace tallix::app {

namespace {

// The name a save dialog proposes: the data file's folder and base name with the
// extension of the format.
std::string proposed_name(const CommandContext& p, const std::string& extension) {
  const std::string file = p.data.name + extension;
  return p.maindir.empty() ? file : (std::filesystem::path(p.maindir) / file).string();
}

std::optional<std::string> ask_path(CommandContext& p, const std::string& title, const std::string& extension) {
  return p.ui.save_file({title, "*" + extension, p.maindir, proposed_name(p, extension)});
}

// Error texts of the writers start without the blank that the program's messages have.
void report_write_error(CommandContext& p, const std::optional<std::string>& error) {
  if (error) {
    p.ui.message(Caption::Error, " " + *error);
  }
}

// MARK and RELEASE: refused before the dialog when a site number has two digits.
void write_one_digit_format(CommandContext& p, const Expected<std::string>& bytes, const std::string& title,
                            const std::string& extension) {
  p.display = Display::Nothing;
  if (!bytes) {
    p.fail(bytes.error());
    return;
  }
  if (auto path = ask_path(p, title, extension)) {
    const auto error = write_file_atomic(*path, *bytes);
    report_write_error(p, error);
    // A MARK file holds the whole data set and opens again; a RELEASE file does not.
    if (!error && extension == ".inp") {
      p.undo_log.written();
    }
  }
}

}  // namespace

namespace handlers {

void write_verdane(CommandContext& p) {
  p.display = Display::Nothing;
  if (auto path = ask_path(p, "file name for verdane file: ", ".rh")) {
    const auto error = data::w_verdane(*path, p.data.X, p.data.effX);
    report_write_error(p, error);
    if (!error) {
      p.undo_log.written();
    }
  }
}

void write_korvo(CommandContext& p) {
  p.display = Display::Nothing;
  if (p.data.nsite != 1) {
    p.fail(" Korvo format is not compatible with multi-site data.");
    return;
  }
  const data::KorvoTables tables = data::korvo_tables(p.data.X, p.data.effX);
  // One dialog and file per group; a cancelled dialog or a failed write skips only
  // that group.
  for (Index k = 0; k < p.data.g(); ++k) {
    if (auto path = ask_path(p, "file name for array format and group :" + std::to_string(k + 1), ".kvo")) {
      report_write_error(p, data::w_korvo(*path, tables, k));
    }
  }
}

void cohort_files(CommandContext& p) {
  p.display = Display::Nothing;
  if (auto chosen = p.ui.save_file({"file name for verdane file: ", "*.rh", "", ""})) {
    report_write_error(p, data::w_cohort_files(*chosen, p.data.X, p.data.effX));
  }
}

void write_release(CommandContext& p) {
  write_one_digit_format(p, data::release_text(p.data.g(), p.data.X, p.data.effX),
                         "file name for release format: ", ".rel");
}

void write_mark(CommandContext& p) {
  write_one_digit_format(p, data::mark_text(p.data.X, p.data.effX, p.data.state_letters, p.data.group_names),
                         "file name for mark format: ", ".inp");
}

}  // namespace handlers

}  // namespace tallix::app
