// SPDX-License-Identifier: GPL-3.0-or-later
// Writing output files so that a failure never leaves a partial file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
// older file at path is left as it was, and the returned text says what failed; on
// success the result is empty.
std::optional<std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Appends bytes to path by the same safe road: the file as it is now followed by bytes
// is written through write_file_atomic, so a failed append leaves the file as it was
// before it. A file that does not exist yet is created; a device node or a FIFO simply
// receives bytes.
std::optional<std::string> append_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Why path cannot be written ("No such file or directory", "Is a directory", ...),
// checked without changing anything: its folder does not exist or is not writable, it is
// a folder, or it exists and may not be written. Empty when a write may go ahead.
std::optional<std::string> check_writable(const std::filesystem::path& path);

}  // namespace tallix
