// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/result_export.hpp"

namespace tallix::gui {

namespace {

// The program name and version written into every JSON document these functions make.
const std::string k_program = std::string("tallix ") + TALLIX_VERSION;

// The session's data and log-book with no results yet; each caller then adds only the results it
// exports.
results::Session session_of(const ResultSession& session) {
  results::Session out;
  out.program = k_program;
  out.data = session.data();
  out.logbook = session.logbook();
  return out;
}

}  // namespace

std::string listing_text(const Lines& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += '\n';
  }
  return bytes;
}

// A list of one result, so the CSV table holds the rows of this result alone.
std::string result_csv(const results::CommandResult& result) { return results::csv_table({result}); }

std::string result_json(const ResultSession& session, const results::CommandResult& result) {
  results::Session out = session_of(session);
  out.commands.push_back(result);
  return results::json_document(out);
}

std::string session_json(const ResultSession& session) {
  results::Session out = session_of(session);
  for (const SessionEntry& entry : session.entries()) {
    // Entries without a result add nothing, so the document lists only results, in entry order.
    if (entry.result) {
      out.commands.push_back(*entry.result);
    }
  }
  return results::json_document(out);
}

}  // namespace tallix::gui
