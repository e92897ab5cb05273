#include "common/file_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace tallix {

namespace fs = std::filesystem;

std::optional<std::string> write_file_atomic(const fs::path& path, std::string_view bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::random_device rd;
  const fs::path temp = folder / ("." + path.filename().string() + ".tmp" + std::to_string(rd()));

  std::FILE* f = std::fopen(temp.c_str(), "wbx");
  if (f == nullptr) {
    return "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
  }
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  int err = written == bytes.size() ? 0 : errno;
  if (std::fflush(f) != 0 && err == 0) {
    err = errno;
  }
  if (std::fclose(f) != 0 && err == 0) {
    err = errno;
  }
  if (err != 0 || written != bytes.size()) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return "cannot write " + path.string() + ": " + std::strerror(err != 0 ? err : EIO);
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return "cannot write " + path.string() + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace tallix
