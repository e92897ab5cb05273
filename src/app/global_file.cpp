// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/global_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_write.hpp"

namespace tallix::app {

namespace {

long long mtime_ns(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// flock that goes on after interruptions; the errno of a failure, or 0.
int flock_retry(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// The byte range of the record lock that says "a program writes this file now". Far beyond
// any real size, so that it never meets a lock on the file's contents.
constexpr off_t k_in_use_byte = off_t{1} << 62;

struct flock in_use_range(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = k_in_use_byte;
  range.l_len = 1;
  return range;
}

// True when another process holds the file open as its global file.
bool in_use_by_another(int fd) {
  struct flock range = in_use_range(F_WRLCK);
  return ::fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

}  // namespace

Status GlobalFile::open(const std::string& path) {
  close();
  if (const Status writable = check_writable(path); !writable.ok()) {
    return Error{" Cannot create " + path + ": " + writable.error()};
  }
  m_path = path;
  m_written = false;
  m_chosen = {};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    m_chosen = {true, st.st_dev, st.st_ino, st.st_size, mtime_ns(st)};
  }
  return {};
}

void GlobalFile::close() {
  if (m_fd >= 0) {
    ::close(m_fd);  // also lets go of the record lock
    m_fd = -1;
  }
  m_path.reset();
}

// Opens the file named by the path, unless the one held still is that file (it may
// have been removed or replaced since).
Status GlobalFile::reopen() {
  if (m_fd >= 0) {
    struct stat named {};
    struct stat held {};
    if (::stat(m_path->c_str(), &named) == 0 && ::fstat(m_fd, &held) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      return {};
    }
    ::close(m_fd);
    m_fd = -1;
  }
  bool readable = true;
  int fd = ::open(m_path->c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EACCES) {
    readable = false;  // a file we may write but not read: no in-use mark then
    fd = ::open(m_path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    return Error{"cannot write " + *m_path + ": " + std::strerror(errno)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Error{"cannot write " + *m_path + ": " + std::strerror(err)};
  }
  m_fd = fd;
  m_regular = S_ISREG(st.st_mode);
  m_readable = readable;
  if (m_written) {
    mark_in_use();
  }
  return {};
}

// From its first listing on, the file is marked as being written by this program, so
// that another one choosing it as its new global file adds to it instead of replacing it.
void GlobalFile::mark_in_use() {
  if (m_fd >= 0 && m_regular && m_readable) {
    struct flock range = in_use_range(F_RDLCK);
    ::fcntl(m_fd, F_SETLK, &range);
  }
}

Status GlobalFile::append(const Lines& lines) {
  if (!m_path) {
    return {};
  }
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += '\n';
  }
  Status written;
  if (names_a_descriptor(*m_path)) {
    written = write_file_atomic(*m_path, bytes);  // written straight into the descriptor
  } else if ((written = reopen()).ok()) {
    if (m_regular) {
      written = append_locked(bytes);
    } else if (const int err = write_all(m_fd, bytes); err != 0) {
      written = Error{"cannot write " + *m_path + ": " + std::strerror(err)};
    }
  }
  if (!written.ok()) {
    return Error{" Cannot write the global results file: " + written.error()};
  }
  if (!m_written) {
    m_written = true;
    mark_in_use();
  }
  return {};
}

Status GlobalFile::append_locked(const std::string& bytes) {
  const auto failed = [this](int err) { return Status(Error{"cannot write " + *m_path + ": " + std::strerror(err)}); };
  // The lock is taken on the file held; when another program replaced the file in the
  // meantime, the new one is opened and locked instead.
  struct stat st {};
  for (int attempt = 0;; ++attempt) {
    if (const int err = flock_retry(m_fd, LOCK_EX); err != 0) {
      return failed(err);
    }
    struct stat named {};
    if (::fstat(m_fd, &st) != 0) {
      const int err = errno;
      flock_retry(m_fd, LOCK_UN);
      return failed(err);
    }
    if (attempt == 8 ||
        (::stat(m_path->c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)) {
      break;
    }
    flock_retry(m_fd, LOCK_UN);
    if (Status reopened = reopen(); !reopened.ok()) {
      return reopened;
    }
  }
  const off_t before = st.st_size;
  const bool unchanged = m_chosen.exists && st.st_dev == m_chosen.dev && st.st_ino == m_chosen.ino &&
                         st.st_size == m_chosen.size && mtime_ns(st) == m_chosen.mtime_ns;
  if (!m_written && before > 0 && unchanged && !in_use_by_another(m_fd)) {
    // The older contents of a new global file give way to the first listing.
    Status written = write_file_atomic(*m_path, bytes);
    flock_retry(m_fd, LOCK_UN);
    if (written.ok()) {
      reopen();  // the held descriptor still names the replaced file
    }
    return written;
  }
  int err = write_all(m_fd, bytes);
  if (err == 0 && ::fsync(m_fd) != 0) {
    err = errno;
  }
  if (err != 0 && ::ftruncate(m_fd, before) == 0) {
    ::fsync(m_fd);  // the file ends with the last complete listing again
  }
  flock_retry(m_fd, LOCK_UN);
  return err != 0 ? failed(err) : Status();
}

}  // namespace tallix::app
