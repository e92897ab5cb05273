// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/result_session.hpp"

#include <QDateTime>
#include <algorithm>

namespace tallix::gui {

namespace {
// Title that marks the History listing; add_listing uses it to find the earlier listing-only
// History entry to drop.
constexpr const char* k_history_title = "History";
}

std::string local_time_now() {
  return QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
}

// Only the first 'T' becomes a space, so "2026-12-16T17:05:09" reads "2026-12-16 17:05:09"; a text
// without a 'T' comes back unchanged.
std::string readable_time(const std::string& iso) {
  std::string text = iso;
  if (const size_t t = text.find('T'); t != std::string::npos) {
    text[t] = ' ';
  }
  return text;
}

// Erasing an earlier History entry moves every later entry down one place, so positions returned
// before that call no longer point to the same entries.
size_t ResultSession::add_listing(const std::string& title, const Lines& lines) {
  if (title == k_history_title) {
    // Only entries without a result are dropped, so a command result titled History stays.
    std::erase_if(m_entries, [](const SessionEntry& e) { return !e.result && e.title == k_history_title; });
  }
  SessionEntry entry;
  entry.title = title;
  entry.data_file = m_data_file;
  entry.time = local_time_now();
  entry.listing = lines;
  m_entries.push_back(std::move(entry));
  return m_entries.size() - 1;
}

// The entry is made with empty lines, so its lines() stays empty and the shown text comes from the
// source.
size_t ResultSession::add_listing(const std::string& title, std::shared_ptr<const LineSource> source) {
  const size_t index = add_listing(title, Lines{});
  m_entries[index].source = std::move(source);
  return index;
}

size_t ResultSession::add_result(const results::CommandResult& result, std::optional<size_t> listing_entry) {
  SessionEntry entry;
  entry.title = result.title;
  entry.data_file = result.data_file.empty() ? m_data_file : result.data_file;
  entry.time = result.time.empty() ? local_time_now() : result.time;
  entry.result = std::make_shared<const results::CommandResult>(result);
  // Only a listing-only entry at a valid position is taken over; an out-of-range position, or one
  // that already holds a result, falls back to appending.
  if (listing_entry && *listing_entry < m_entries.size() && !m_entries[*listing_entry].result) {
    SessionEntry& shown = m_entries[*listing_entry];
    entry.listing = std::move(shown.listing);
    // The replacing entry carries the moved listing but no source, so a listing made from a source
    // loses it here.
    shown = std::move(entry);
    return *listing_entry;
  }
  m_entries.push_back(std::move(entry));
  return m_entries.size() - 1;
}

// The data file kept here is the default file of later entries whose result names none.
void ResultSession::set_summary(const Lines& summary, const std::string& data_file) {
  m_summary = summary;
  m_data_file = data_file;
}

}  // namespace tallix::gui
