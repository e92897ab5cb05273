// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/global_file.hpp"

#include "common/file_write.hpp"

namespace tallix::app {

std::optional<std::string> GlobalFile::open(const std::string& path) {
  close();
  if (auto reason = check_writable(path)) {
    return " Cannot create " + path + ": " + *reason;
  }
  m_path = path;
  m_written = false;
  return std::nullopt;
}

std::optional<std::string> GlobalFile::append(const Lines& lines) {
  if (!m_path) {
    return std::nullopt;
  }
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += '\n';
  }
  // The first listing replaces an older file of that name ("New global file").
  auto error = m_written ? append_file_atomic(*m_path, bytes) : write_file_atomic(*m_path, bytes);
  if (error) {
    return " Cannot write the global results file: " + *error;
  }
  m_written = true;
  return std::nullopt;
}

}  // namespace tallix::app
