// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the results window has shown in this run of the program: each command's
// result (or, for the listings that carry none, such as the History listing and the
// log-book, the listing alone), with the data summary and log-book of the moment. It
// outlives the results window: closing the window and running the next command shows the
// whole session again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "gui/line_source.hpp"
#include "results/export.hpp"
#include "results/result.hpp"

namespace tallix::gui {

struct SessionEntry {
  std::string title;
  std::string data_file;  // the data set's file (empty before the first Open)
  std::string time;       // ISO 8601 local time at which it was shown
  std::shared_ptr<const results::CommandResult> result;  // null for a listing alone
  Lines listing;          // the listing as shown; empty for a result handed over without one
  std::shared_ptr<const LineSource> source;  // instead of `listing`: lines made when shown (History)

  // The classic listing: as shown, else the result's own.
  const Lines& lines() const { return listing.empty() && result ? result->listing : listing; }
};

class ResultSession {
 public:
  // Adds a listing shown without a result and returns its position. A new History
  // listing replaces the previous one: it lists the data as they are now.
  size_t add_listing(const std::string& title, const Lines& lines);
  // The same for a listing whose lines are made when they are shown.
  size_t add_listing(const std::string& title, std::shared_ptr<const LineSource> source);

  // Adds a command's result and returns its position. `listing_entry` is the entry of the
  // listing the same command showed (add_listing's position), which becomes the result's
  // entry; nothing: a new entry.
  size_t add_result(const results::CommandResult& result, std::optional<size_t> listing_entry);

  const std::vector<SessionEntry>& entries() const { return m_entries; }
  // Every entry replaced by those of a session reopened.
  void set_entries(std::vector<SessionEntry> entries) { m_entries = std::move(entries); }
  size_t size() const { return m_entries.size(); }

  // The data summary now shown and the data file it is about.
  void set_summary(const Lines& summary, const std::string& data_file);
  const Lines& summary() const { return m_summary; }
  const std::string& data_file() const { return m_data_file; }

  // The data set now loaded, for the machine-readable exports.
  void set_data(const results::DataSummary& data) { m_data = data; }
  const results::DataSummary& data() const { return m_data; }

  // The log-book as it was when last shown or changed. A copy: the program's own is
  // changed by commands that run while the window prints or saves.
  void set_logbook(const Lines& logbook) { m_logbook = logbook; }
  const Lines& logbook() const { return m_logbook; }

 private:
  std::vector<SessionEntry> m_entries;
  Lines m_summary;
  std::string m_data_file;
  results::DataSummary m_data;
  Lines m_logbook;
};

// The local time now, ISO 8601 to the second ("2026-12-16T17:05:09").
std::string local_time_now();

// An ISO 8601 time as people write it: "2026-12-16 17:05:09".
std::string readable_time(const std::string& iso);

}  // namespace tallix::gui
