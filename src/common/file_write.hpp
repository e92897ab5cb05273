// SPDX-License-Identifier: GPL-3.0-or-later
// Writing output files so that a failure never leaves a partial file behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.hpp"

namespace tallix {

// Writes bytes to path so that a failure never leaves a partial file behind:
//  - a symbolic link is followed (through any chain of links, relative ones from the
//    link's own folder) and the file it points to is written; the link stays a link;
//  - a device node, a FIFO or a socket is written straight into (so "/dev/full" fails
//    with "No space left on device" and "/dev/stdout" works), never replaced by a file;
//  - a regular file, or a name that does not exist yet, is written through a temporary
//    file in the same folder, flushed to the disk (fsync) and renamed over it. The
//    replaced file's mode, owner and group are kept. An existing file that we may not
//    write to is refused ("Permission denied"), and a file whose owner cannot be kept
//    (it belongs to another user and we are not allowed to give files away) is written
//    in place instead of being replaced by a file of ours.
// On failure (folder not writable, disk full, ...) the temporary file is removed, any
// older file at path is left as it was, and the status says what failed.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Writes several files so that all of them are written or none: the bytes of each go to
// a temporary file in its folder first (as write_file_atomic does, flushed to the disk),
// and only when every one is ready are they renamed over their targets, in order. When a
// file cannot be made ready nothing is written and the text says so ("none of the 5
// cohort files was written: ..."; `what` names the files in the plural). Should a rename
// itself fail, the text says which files were written and which not.
Status write_files_atomic(const std::vector<std::pair<std::filesystem::path, std::string>>& files,
                          const std::string& what);

// Appends bytes to path by the same safe road: the file as it is now followed by bytes
// is written through write_file_atomic, so a failed append leaves the file as it was
// before it. A file that does not exist yet is created; a device node or a FIFO simply
// receives bytes.
Status append_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Writes every byte to the descriptor, going on after short writes and interruptions; the
// errno of the failure, or 0.
int write_all(int fd, std::string_view bytes);

// True for the names that stand for an open descriptor (/dev/stdout, /dev/fd/3,
// /proc/self/fd/1): they lead to whatever the descriptor holds, which must be written
// into, never replaced by a file, even when it is a regular file.
bool names_a_descriptor(const std::filesystem::path& path);

// Why path cannot be written ("No such file or directory", "Is a directory", ...),
// checked without changing anything: its folder does not exist or is not writable, it is
// a folder, or it exists and may not be written. Done when a write may go ahead.
Status check_writable(const std::filesystem::path& path);

}  // namespace tallix
