// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <utility>

namespace tallix {

namespace fs = std::filesystem;

namespace {

std::string cannot_write(const fs::path& path, int err) {
  return "cannot write " + path.string() + ": " + std::strerror(err);
}

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

// The names of the temporary files of a target: ".NAME.tmp" followed by the writer's
// process number, "-" and a random number.
std::string temp_prefix(const fs::path& target) { return "." + target.filename().string() + ".tmp"; }

bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) {
    return false;
  }
  return name.substr(prefix.size()).find_first_not_of("0123456789-") == std::string_view::npos;
}

// Removes the temporary files of the target that a writer killed before it finished left
// behind. A writer holds an exclusive flock on its temporary file from its creation to its
// rename, so a temporary file that can be locked is nobody's any more.
void remove_stale_temporaries(const fs::path& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return;
  }
  const int dir_fd = ::dirfd(dir);
  while (const struct dirent* entry = ::readdir(dir)) {
    if (!is_temp_name(entry->d_name, prefix)) {
      continue;
    }
    const int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// A new file in folder that holds the bytes before they get the target's name. Created
// unnamed (O_TMPFILE) where the file system allows, so that a writer killed before the
// end leaves nothing behind; it gets a temporary name only for the moment before its
// rename. Where unnamed files are not possible it is named from the start (and removed
// by the next write to the same target if the writer dies).
class TempFile {
 public:
  TempFile(const fs::path& folder, const fs::path& target) : m_folder(folder), m_prefix(temp_prefix(target)) {}
  ~TempFile() { discard(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file; the errno of a failure, or 0.
  int create(bool unnamed) {
    if (unnamed) {
      m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (m_fd >= 0) {
        ::flock(m_fd, LOCK_EX);
        return 0;
      }
      return errno;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
      m_name = m_folder / random_name();
      m_fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      if (m_fd >= 0) {
        ::flock(m_fd, LOCK_EX);
        return 0;
      }
      m_name.clear();
      if (errno != EEXIST) {
        break;
      }
    }
    return errno;
  }
  int fd() const { return m_fd; }

  // Gives the file the target's name (through a temporary name when it had none); the
  // errno of a failure, or 0.
  int rename_to(const fs::path& target) {
    if (const int err = give_name(); err != 0) {
      return err;
    }
    if (::rename(m_name.c_str(), target.c_str()) != 0) {
      return errno;
    }
    m_name.clear();
    return 0;
  }

  // Gives an unnamed file a temporary name; the errno of a failure, or 0.
  int give_name() {
    if (m_name.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
      for (int attempt = 0; attempt < 16 && m_name.empty(); ++attempt) {
        const fs::path name = m_folder / random_name();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          m_name = name;
        } else if (errno != EEXIST) {
          return errno;
        }
      }
      if (m_name.empty()) {
        return EEXIST;
      }
    }
    return 0;
  }

  // The temporary name, which the object no longer removes; the file is closed.
  fs::path release() {
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
    return std::exchange(m_name, fs::path());
  }

  // Closes the file and removes its name, if it has one.
  void discard() {
    if (!m_name.empty()) {
      ::unlink(m_name.c_str());
      m_name.clear();
    }
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }

 private:
  std::string random_name() { return m_prefix + std::to_string(::getpid()) + "-" + std::to_string(m_random()); }

  fs::path m_folder;
  std::string m_prefix;
  std::random_device m_random;
  int m_fd = -1;
  fs::path m_name;  // empty while the file is unnamed
};

std::optional<std::string> replace_file(const fs::path& shown, const Target& target, std::string_view bytes) {
  if (target.exists && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return cannot_write(shown, errno);
  }
  const fs::path folder = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
  remove_stale_temporaries(folder, temp_prefix(target.path));
  // Unnamed first; named when the file system cannot make unnamed files or give them a
  // name (no /proc).
  for (const bool unnamed : {true, false}) {
    TempFile temp(folder, target.path);
    if (const int err = temp.create(unnamed); err != 0) {
      if (unnamed) {
        continue;
      }
      return "cannot create a file in " + folder.string() + ": " + std::strerror(err);
    }
    if (target.exists && !copy_attributes(temp.fd(), target.st)) {
      // A file of ours in its place would hand another user's file to us.
      temp.discard();
      return write_in_place(shown, target.path, bytes);
    }
    int err = write_all(temp.fd(), bytes);
    if (err == 0 && ::fsync(temp.fd()) != 0) {
      err = errno;
    }
    if (err != 0) {
      return cannot_write(shown, err);
    }
    err = temp.rename_to(target.path);
    if (err != 0 && unnamed && err != EXDEV && err != EACCES && err != EPERM && err != ENOSPC) {
      continue;  // could not be named (no /proc): the named way
    }
    if (err != 0) {
      return cannot_write(shown, err);
    }
    sync_folder(folder);
    return std::nullopt;
  }
  return cannot_write(shown, EIO);
}

// One file of write_files_atomic made ready: its bytes in a temporary file of the
// target's folder under a temporary name, or (for a device, or a file whose owner could
// not be kept) to be written straight at the end.
struct Prepared {
  fs::path shown;
  Target target;
  std::string_view bytes;
  fs::path temp;  // empty: written straight or in place
};

std::optional<std::string> prepare(const fs::path& path, std::string_view bytes, Prepared& out) {
  out.shown = path;
  out.bytes = bytes;
  if (auto error = find_target(path, out.target)) {
    return error;
  }
  if (out.target.kind == Target::Kind::Straight) {
    return std::nullopt;
  }
  const Target& target = out.target;
  if (target.exists && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return cannot_write(path, errno);
  }
  const fs::path folder = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
  remove_stale_temporaries(folder, temp_prefix(target.path));
  int err = 0;
  for (const bool unnamed : {true, false}) {
    TempFile temp(folder, target.path);
    if ((err = temp.create(unnamed)) != 0) {
      continue;
    }
    if (target.exists && !copy_attributes(temp.fd(), target.st)) {
      return std::nullopt;  // written in place at the end
    }
    err = write_all(temp.fd(), bytes);
    if (err == 0 && ::fsync(temp.fd()) != 0) {
      err = errno;
    }
    if (err != 0) {
      return cannot_write(path, err);
    }
    if ((err = temp.give_name()) == 0) {
      out.temp = temp.release();
      return std::nullopt;
    }
  }
  return "cannot create a file in " + folder.string() + ": " + std::strerror(err);
}

}  // namespace

namespace {

std::optional<std::string> files_error(const std::vector<std::pair<fs::path, std::string>>& files,
                                       const std::string& what) {
  std::vector<Prepared> ready(files.size());
  const auto remove_temporaries = [&ready](size_t from) {
    for (size_t k = from; k < ready.size(); ++k) {
      if (!ready[k].temp.empty()) {
        ::unlink(ready[k].temp.c_str());
      }
    }
  };
  for (size_t k = 0; k < files.size(); ++k) {
    if (auto error = prepare(files[k].first, files[k].second, ready[k])) {
      remove_temporaries(0);
      return "none of the " + std::to_string(files.size()) + " " + what + " was written: " + *error;
    }
  }
  std::set<fs::path> folders;
  for (size_t k = 0; k < ready.size(); ++k) {
    const Prepared& p = ready[k];
    std::optional<std::string> error;
    if (p.target.kind == Target::Kind::Straight) {
      error = write_straight(p.shown, p.bytes);
    } else if (p.temp.empty()) {
      error = write_in_place(p.shown, p.target.path, p.bytes);
    } else if (::rename(p.temp.c_str(), p.target.path.c_str()) != 0) {
      error = cannot_write(p.shown, errno);
    } else {
      folders.insert(p.target.path.has_parent_path() ? p.target.path.parent_path() : fs::path("."));
    }
    if (error) {
      remove_temporaries(k);
      const auto name = [&files](size_t i) { return files[i].first.string(); };
      const std::string written = k == 1 ? name(0) + " was written" : name(0) + " to " + name(k - 1) + " were written";
      const std::string not_written = k + 1 == files.size() ? name(k) : name(k) + " to " + name(files.size() - 1);
      if (k == 0) {
        return *error + "; none of the " + std::to_string(files.size()) + " " + what + " was written";
      }
      return *error + "; of the " + std::to_string(files.size()) + " " + what + ", " + written + ", " + not_written +
             " not";
    }
  }
  for (const fs::path& folder : folders) {
    sync_folder(folder);
  }
  return std::nullopt;
}

std::optional<std::string> file_error(const fs::path& path, std::string_view bytes) {
  Target target;
  if (auto error = find_target(path, target)) {
    return error;
  }
  if (target.kind == Target::Kind::Straight) {
    return write_straight(path, bytes);
  }
  return replace_file(path, target, bytes);
}

std::optional<std::string> append_error(const fs::path& path, std::string_view bytes) {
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

std::optional<std::string> writable_error(const fs::path& path) {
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

Status status_of(std::optional<std::string> error) { return error ? Status(Error{std::move(*error)}) : Status(); }

}  // namespace

Status write_files_atomic(const std::vector<std::pair<fs::path, std::string>>& files, const std::string& what) {
  return status_of(files_error(files, what));
}

Status write_file_atomic(const fs::path& path, std::string_view bytes) { return status_of(file_error(path, bytes)); }

Status append_file_atomic(const fs::path& path, std::string_view bytes) { return status_of(append_error(path, bytes)); }

Status check_writable(const fs::path& path) { return status_of(writable_error(path)); }

}  // namespace tallix
