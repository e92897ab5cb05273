// The file of the output device "New global file": opened when that device is chosen,
// receiving every listing until another device is chosen or the program ends. The object
// owns the open file and closes it when it is closed, replaced or destroyed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "common/types.hpp"

namespace tallix::app {

class GlobalFile {
 public:
  GlobalFile() = default;
  ~GlobalFile() { close(); }
  GlobalFile(const GlobalFile&) = delete;
  GlobalFile& operator=(const GlobalFile&) = delete;

  // Creates the file at path (emptying an existing one) and keeps it open, after closing
  // the one held. Returns the error message (as the user sees it) when it cannot.
  std::optional<std::string> open(const std::string& path);

  // Closes the file held, if any.
  void close();

  bool is_open() const { return m_file != nullptr; }

  // Appends the lines, each followed by a line feed, and flushes them. Nothing happens
  // when no file is open. Returns the error message when the write failed.
  std::optional<std::string> append(const Lines& lines);

 private:
  std::FILE* m_file = nullptr;  // historically `fid_file`
};

}  // namespace tallix::app
