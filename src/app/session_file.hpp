// SPDX-License-Identifier: GPL-3.0-or-later
// A session as one file, to be reopened exactly: the data set held (and the path and
// checksum of the file it was read from, with the answers it was opened with), the
// log-book, every command run with every answer of its dialogs, and every listing and
// result shown, numbers and all. A JSON document; numbers are written so that they read
// back as the same doubles, and NaN and the infinities as "NaN", "Inf" and "-Inf".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "app/recording_ui.hpp"
#include "common/expected.hpp"
#include "common/types.hpp"
#include "data/history_set.hpp"
#include "results/result.hpp"

namespace tallix::app {

// The "format" of the document and its version.
inline constexpr const char* k_session_format = "tallix-session";
inline constexpr int k_session_version = 1;

// One entry of the results browser.
struct SessionEntryRecord {
  std::string title;
  std::string data_file;
  std::string time;
  bool history = false;  // the History listing of the data held: made again from the data
  Lines listing;         // the lines shown (empty for the History listing)
  std::optional<results::CommandResult> result;
};

// The data file a session's data came from.
struct SessionSource {
  std::string path;                  // as opened
  std::uint64_t checksum = 0;        // file_checksum() of its bytes when opened
  std::vector<std::string> answers;  // the answers Open took after the path (occasions, covariate columns)
  Command command = Command::OpenVerdane;  // the Open command it was read by
};

struct SessionFile {
  std::string program;  // e.g. "tallix 2.0.0"
  bool loaded = false;
  data::HistorySet data;
  std::string maindir;
  Lines logbook;
  Lines summary;
  std::optional<SessionSource> source;
  std::vector<RecordedCommand> commands;
  std::vector<SessionEntryRecord> entries;
};

// The document (UTF-8, ending with a line feed).
std::string write_session(const SessionFile& session);

// Reads a document back; the reason in plain words when it is not a session of this
// program or is damaged.
Expected<SessionFile> read_session(const std::string& text);

// A 64-bit checksum (FNV-1a) of a file's bytes; nothing when it cannot be read.
std::optional<std::uint64_t> file_checksum(const std::string& path);

}  // namespace tallix::app
