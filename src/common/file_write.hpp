// Writing output files so that a failure never leaves a partial file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallix {

// Writes bytes to path through a temporary file in the same folder, flushed and then
// renamed over path. On failure (folder not writable, disk full, ...) the temporary
// file is removed, any older file at path is left as it was, and the returned text
// says what failed; on success the result is empty.
std::optional<std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tallix
