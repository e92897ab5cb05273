// SPDX-License-Identifier: GPL-3.0-or-later
// What the results window saves: a listing as text, exactly as the output device writes
// it; a result, or the whole session, in the machine-readable forms of the results library
// (its CSV table and its JSON document).
#pragma once

#include <string>

#include "common/types.hpp"
#include "gui/result_session.hpp"
#include "results/export.hpp"

namespace tallix::gui {

// Every line followed by a single line feed.
std::string listing_text(const Lines& lines);

// The CSV table of one result.
std::string result_csv(const results::CommandResult& result);

// The JSON document of the session's data and log-book with one result.
std::string result_json(const ResultSession& session, const results::CommandResult& result);

// The JSON document of the session: its data, its log-book and every result, in the
// order they were shown.
std::string session_json(const ResultSession& session);

}  // namespace tallix::gui
