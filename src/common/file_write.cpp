// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace tallix {

namespace fs = std::filesystem;

namespace {

std::string cannot_write(const fs::path& path, int err) {
  return "cannot write " + path.string() + ": " + std::strerror(err);
}

// Writes every byte to fd, going on after short writes and interruptions; the errno of
// the failure, or 0.
int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (n == 0) {
      return EIO;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// Closes fd; the errno of a failed close, or 0.
int close_fd(int fd) { return ::close(fd) == 0 ? 0 : errno; }

// Where the bytes go and how.
struct Target {
  enum class Kind {
    Straight,  // write into the object itself: a device, a FIFO, a socket, a descriptor
    Replace,   // a regular file, or a name that does not exist yet: temp file and rename
  };
  Kind kind = Kind::Replace;
  fs::path path;          // Replace: the file at the end of any symbolic links
  bool exists = false;    // Replace: that file exists
  struct stat st {};      // Replace: its status when it exists
};

// True for the names that stand for an open descriptor (/dev/stdout, /dev/fd/3,
// /proc/self/fd/1): they lead to whatever the descriptor holds, which must be written
// into, never replaced by a file, even when it is a regular file.
bool names_a_descriptor(const fs::path& path) {
  const std::string p = path.lexically_normal().string();
  if (p == "/dev/stdout" || p == "/dev/stderr" || p.starts_with("/dev/fd/")) {
    return true;
  }
  if (!p.starts_with("/proc/")) {
    return false;
  }
  const size_t slash = p.find('/', 6);
  return slash != std::string::npos && p.compare(slash, 4, "/fd/") == 0;
}

// Follows the symbolic links of path (a chain of them, relative ones read from the
// link's own folder) to the object they name, and tells how it must be written.
std::optional<std::string> find_target(const fs::path& path, Target& out) {
  struct stat followed {};
  if (::stat(path.c_str(), &followed) == 0) {
    if (S_ISDIR(followed.st_mode)) {
      return cannot_write(path, EISDIR);
    }
    if (!S_ISREG(followed.st_mode) || names_a_descriptor(path)) {
      out.kind = Target::Kind::Straight;
      out.path = path;
      return std::nullopt;
    }
  } else if (names_a_descriptor(path) && errno != ENOENT) {
    return cannot_write(path, errno);
  }
  fs::path p = path;
  for (int depth = 0;; ++depth) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        return cannot_write(path, errno);
      }
      out.path = p;  // a new file (a dangling link creates the file it names)
      out.exists = false;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) {
      out.path = p;
      out.exists = true;
      out.st = st;
      return std::nullopt;
    }
    if (depth == 40) {
      return cannot_write(path, ELOOP);
    }
    std::error_code ec;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) {
      return "cannot write " + path.string() + ": " + ec.message();
    }
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
}

// The descriptor of this process that a descriptor name stands for (/dev/stdout is 1,
// /dev/fd/3 and /proc/self/fd/3 are 3), or -1.
int own_descriptor(const fs::path& path) {
  const std::string p = path.lexically_normal().string();
  if (p == "/dev/stdout") {
    return 1;
  }
  if (p == "/dev/stderr") {
    return 2;
  }
  std::string number;
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                   "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
    if (p.starts_with(prefix)) {
      number = p.substr(prefix.size());
    }
  }
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoi(number);
}

std::optional<std::string> write_straight(const fs::path& path, std::string_view bytes) {
  // One of our own descriptors is written through itself, so that the bytes land where
  // the next write of the program to it would (a new opening of /dev/stdout redirected
  // to a file would start at its beginning).
  if (const int own = own_descriptor(path); own >= 0) {
    if (const int err = write_all(own, bytes); err != 0) {
      return cannot_write(path, err);
    }
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return cannot_write(path, errno);
  }
  int err = write_all(fd, bytes);
  const int closed = close_fd(fd);
  if (err == 0) {
    err = closed;
  }
  if (err != 0) {
    return cannot_write(path, err);
  }
  return std::nullopt;
}

// Writes over an existing file without replacing it: used only when a replacement
// could not keep the file's owner.
std::optional<std::string> write_in_place(const fs::path& shown, const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return cannot_write(shown, errno);
  }
  int err = write_all(fd, bytes);
  if (err == 0 && ::fsync(fd) != 0) {
    err = errno;
  }
  const int closed = close_fd(fd);
  if (err == 0) {
    err = closed;
  }
  if (err != 0) {
    return cannot_write(shown, err);
  }
  return std::nullopt;
}

// Makes the new file look like the one it replaces: same mode, owner and group. False
// when the owner or group cannot be given to it.
bool copy_attributes(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    return false;
  }
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      return false;
    }
    // Giving a file away clears its set-id bits: set the mode again.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      return false;
    }
  }
  return true;
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::optional<std::string> replace_file(const fs::path& shown, const Target& target, std::string_view bytes) {
  if (target.exists && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return cannot_write(shown, errno);
  }
  const fs::path folder = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
  std::random_device rd;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = folder / ("." + target.path.filename().string() + ".tmp" + std::to_string(rd()));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
  }
  const auto discard = [&temp](int open_fd) {
    if (open_fd >= 0) {
      ::close(open_fd);
    }
    std::error_code ignored;
    fs::remove(temp, ignored);
  };
  if (target.exists && !copy_attributes(fd, target.st)) {
    // A file of ours in its place would hand another user's file to us.
    discard(fd);
    return write_in_place(shown, target.path, bytes);
  }
  int err = write_all(fd, bytes);
  if (err == 0 && ::fsync(fd) != 0) {
    err = errno;
  }
  if (err != 0) {
    discard(fd);
    return cannot_write(shown, err);
  }
  if ((err = close_fd(fd)) != 0) {
    discard(-1);
    return cannot_write(shown, err);
  }
  if (::rename(temp.c_str(), target.path.c_str()) != 0) {
    err = errno;
    discard(-1);
    return cannot_write(shown, err);
  }
  sync_folder(folder);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file_atomic(const fs::path& path, std::string_view bytes) {
  Target target;
  if (auto error = find_target(path, target)) {
    return error;
  }
  if (target.kind == Target::Kind::Straight) {
    return write_straight(path, bytes);
  }
  return replace_file(path, target, bytes);
}

std::optional<std::string> append_file_atomic(const fs::path& path, std::string_view bytes) {
  Target target;
  if (auto error = find_target(path, target)) {
    return error;
  }
  if (target.kind == Target::Kind::Straight) {
    return write_straight(path, bytes);
  }
  std::string all;
  if (target.exists) {
    std::ifstream in(target.path, std::ios::binary);
    if (!in) {
      return "cannot read " + path.string() + ": " + std::strerror(errno);
    }
    all.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      return "cannot read " + path.string() + ": " + std::strerror(errno);
    }
  }
  all.append(bytes);
  return replace_file(path, target, all);
}

std::optional<std::string> check_writable(const fs::path& path) {
  Target target;
  if (auto error = find_target(path, target)) {
    // The reason alone, after the "cannot write PATH: " of the message.
    const std::string prefix = "cannot write " + path.string() + ": ";
    return error->rfind(prefix, 0) == 0 ? error->substr(prefix.size()) : *error;
  }
  fs::path probe = path;
  if (target.kind == Target::Kind::Replace) {
    probe = target.exists ? target.path
                          : (target.path.has_parent_path() ? target.path.parent_path() : fs::path("."));
  }
  if (::faccessat(AT_FDCWD, probe.c_str(), W_OK, AT_EACCESS) != 0) {
    return std::string(std::strerror(errno));
  }
  return std::nullopt;
}

}  // namespace tallix
