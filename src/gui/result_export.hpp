// What the results window saves: a listing as text, exactly as the output device writes it.
#pragma once

#include <string>

#include "common/types.hpp"

namespace tallix::gui {

// Every line followed by a single line feed.
std::string listing_text(const Lines& lines);

}  // namespace tallix::gui
