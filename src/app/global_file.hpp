// SPDX-License-Identifier: GPL-3.0-or-later
// The file of the output device "New global file": chosen when that device is chosen,
// receiving every listing until another device is chosen or the program ends.
//
// Nothing is kept open. Each listing is written through the safe path of every output
// file: the first one after the file is chosen replaces what the file held, each later one
// is added after the listings already there (the file as it is plus the new listing,
// written to a temporary file and renamed over it). So choosing the file never empties an
// existing one before a listing is ready for it, and a write that fails (a full disk)
// leaves the file as the last complete listing left it.
#pragma once

#include <optional>
#include <string>

#include "common/types.hpp"

namespace tallix::app {

class GlobalFile {
 public:
  // Chooses the file at path, after closing the one held; nothing is written yet.
  // Returns the error message (as the user sees it) when path cannot be written (its
  // folder is missing or not writable, it is a folder, ...).
  std::optional<std::string> open(const std::string& path);

  // Forgets the file held, if any.
  void close() { m_path.reset(); }

  bool is_open() const { return m_path.has_value(); }

  // Writes the lines, each followed by a line feed, as described above. Nothing happens
  // when no file is chosen. Returns the error message when the write failed.
  std::optional<std::string> append(const Lines& lines);

 private:
  std::optional<std::string> m_path;  // historically the handle `fid_file`
  bool m_written = false;             // a listing has been written since the file was chosen
};

}  // namespace tallix::app
