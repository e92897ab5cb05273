// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/file_name.hpp"

namespace tallix::data {

std::string base_name(const std::filesystem::path& chosen) {
  const std::string file = chosen.filename().string();
  // The search runs from the start of the file name, so "birds.2001.rh" is cut at its first dot.
  const std::size_t dot = file.find('.');
  return dot == std::string::npos ? std::string() : file.substr(0, dot);
}

}  // namespace tallix::data
