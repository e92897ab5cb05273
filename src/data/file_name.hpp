// SPDX-License-Identifier: GPL-3.0-or-later
// Names derived from the file a user chose.
#pragma once

#include <filesystem>
#include <string>

namespace tallix::data {

// Base name of a chosen data file: its file name (folders dropped) up to, not including,
// its first "."; empty when the file name has no ".".
//   "/home/ana/birds.2001.rh" -> "birds", "birds" -> "", ".rh" -> "".
std::string base_name(const std::filesystem::path& chosen);

}  // namespace tallix::data
