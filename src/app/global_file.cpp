#include "app/global_file.hpp"

#include <cerrno>
#include <cstring>

namespace tallix::app {

std::optional<std::string> GlobalFile::open(const std::string& path) {
  close();
  m_file = std::fopen(path.c_str(), "w");
  if (m_file == nullptr) {
    return " Cannot create " + path + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

void GlobalFile::close() {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
}

std::optional<std::string> GlobalFile::append(const Lines& lines) {
  if (m_file == nullptr) {
    return std::nullopt;
  }
  for (const auto& line : lines) {
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
  }
  if (std::fflush(m_file) != 0 || std::ferror(m_file)) {
    std::string message = std::string(" Cannot write the global results file: ") + std::strerror(errno);
    std::clearerr(m_file);
    return message;
  }
  return std::nullopt;
}

}  // namespace tallix::app
