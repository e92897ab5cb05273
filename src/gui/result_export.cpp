#include "gui/result_export.hpp"

namespace tallix::gui {

std::string listing_text(const Lines& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += '\n';
  }
  return bytes;
}

}  // namespace tallix::gui
