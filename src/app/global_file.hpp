// SPDX-License-Identifier: GPL-3.0-or-later
// The file of the output device "New global file": chosen when that device is chosen,
// receiving every listing until another device is chosen or the program ends.
//
// Each listing is added in place at the end of the file, whole: the file is locked
// (flock) against the other programs writing it, the listing written with O_APPEND and
// flushed to the disk (fsync), and a write that fails (a full disk) is cut off again, so
// the file always holds complete listings; other programs appending to the same file at
// the same time keep theirs. The cost of a listing does not grow with the file.
//
// "New": the first listing after the file is chosen replaces what the file held (through
// a temporary file renamed over it, so choosing a file never empties it before a listing
// is ready, and a failed first listing leaves the old file as it was) — unless another
// program has written to the file since it was chosen or is writing to it now: then the
// listing is added after theirs. From its first listing on, this program keeps the file
// open with a shared record lock (fcntl) on it, which tells the others that it is in use.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/status.hpp"
#include "common/types.hpp"

namespace tallix::app {

class GlobalFile {
 public:
  GlobalFile() = default;
  ~GlobalFile() { close(); }
  GlobalFile(const GlobalFile&) = delete;
  GlobalFile& operator=(const GlobalFile&) = delete;

  // Chooses the file at path, after closing the one held; nothing is written yet.
  // The status says, as the user sees it, why path cannot be written (its folder is
  // missing or not writable, it is a folder, ...).
  Status open(const std::string& path);

  // Forgets the file held, if any.
  void close();

  bool is_open() const { return m_path.has_value(); }

  // Writes the lines, each followed by a line feed, as described above. Nothing happens
  // when no file is chosen. The status gives the message when the write failed.
  Status append(const Lines& lines);

 private:
  // The file as it was when it was chosen, to tell whether another program wrote it since.
  struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime_ns = 0;
  };

  Status reopen();
  void mark_in_use();
  Status append_locked(const std::string& bytes);

  std::optional<std::string> m_path;  // historically the handle `fid_file`
  bool m_written = false;             // a listing has been written since the file was chosen
  Identity m_chosen;
  int m_fd = -1;            // the file, open from the first listing on
  bool m_regular = false;   // m_fd is a regular file (not a device, a FIFO, ...)
  bool m_readable = false;  // m_fd is open for reading too (needed for the record lock)
};

}  // namespace tallix::app
