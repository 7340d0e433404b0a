// The file_io module's system work on Linux: descriptors, an exclusive flock held on a writer's
// temporary file until its rename, the mode, owner and group of a replaced file, second names
// for backups, and a look at a file's kind before it is read.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_io_os.h"

namespace vellumark::file_io_os {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

int fd_of(Handle file) { return static_cast<int>(file); }

// flock, taken again when a signal broke the wait.
int lock_file(int fd, int operation) {
  int locked;
  do {
    locked = ::flock(fd, operation);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISFIFO(mode)) return FileKind::named_pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

// The most links followed one after another, as the system itself follows them.
constexpr int kMostLinks = 40;

}  // namespace

std::size_t max_name_units(const fs::path& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

std::size_t name_units(std::string_view name) { return name.size(); }

std::string name_key(std::string_view name) { return std::string(name); }

fs::path final_target(const fs::path& path, std::error_code& error) {
  fs::path at = path;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT) error = last_error();
      return at;
    }
    if (!S_ISLNK(info.st_mode)) return at;
    const fs::path named = fs::read_symlink(at, error);
    if (error) return at;
    at = named.is_absolute() ? named : at.parent_path() / named;
  }
  error = std::error_code(ELOOP, std::generic_category());
  return at;
}

TargetState inspect_target(const fs::path& path, FileKind& kind, Permissions& permissions,
                           std::error_code& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) error = last_error();
    return TargetState::missing;
  }
  kind = kind_of(info.st_mode);
  permissions = {info.st_mode & 07777u, info.st_uid, info.st_gid};
  // A file nobody may write is read-only for the superuser too, whom the system would let.
  if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return TargetState::read_only;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & S_IWUSR) == 0)
      return TargetState::read_only;
    error = last_error();
    return TargetState::refused;
  }
  return TargetState::writable;
}

// A writer holds an exclusive lock on its temporary file from its creation until it has been
// renamed, which tells an abandoned one (its writer was killed) from one still in use.
Handle create_temporary(const fs::path& path, const Permissions* like, std::error_code& error) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, like ? 0600 : 0666);
  if (fd < 0) {
    error = last_error();
    return kNoFile;
  }
  const int locked = lock_file(fd, LOCK_EX);
  // Between the creation and the lock another writer may have taken the new file for an
  // abandoned one and removed it: then the name is drawn again, as for a clash.
  struct stat info {};
  if (locked == 0 && ::fstat(fd, &info) == 0 && info.st_nlink == 0) {
    ::close(fd);
    error = std::make_error_code(std::errc::file_exists);
    return kNoFile;
  }
  return fd;
}

std::error_code write_all(Handle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_of(file), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code set_times(Handle file, const Times& times) {
  const auto at = [](std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  };
  const timespec both[2] = {at(times.accessed), at(times.written)};
  return ::futimens(fd_of(file), both) == 0 ? std::error_code() : last_error();
}

std::error_code take_permissions(Handle file, const Permissions& like) {
  const int fd = fd_of(file);
  struct stat made {};
  if (::fstat(fd, &made) != 0) return last_error();
  mode_t mode = static_cast<mode_t>(like.bits);
  // The owner and the group are kept as far as this user may give them (the superuser may give
  // both, a member of a group its group): a group the file cannot keep gets no access, or the
  // file would be open to another group than before. An owner that cannot be kept leaves the
  // file to this user, who writes it.
  const auto owner = static_cast<uid_t>(like.owner);
  const auto group = static_cast<gid_t>(like.group);
  if ((made.st_uid != owner || made.st_gid != group) && ::fchown(fd, owner, group) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), group) != 0)
    mode &= ~static_cast<mode_t>(S_IRWXG);
  return ::fchmod(fd, mode) == 0 ? std::error_code() : last_error();
}

std::error_code sync(Handle file) { return ::fsync(fd_of(file)) == 0 ? std::error_code() : last_error(); }

void discard(Handle file, const fs::path& temporary) {
  ::unlink(temporary.c_str());
  ::close(fd_of(file));
}

// Renamed while still open and locked, so that the temporary file is never without its lock.
std::error_code replace(Handle file, const fs::path& temporary, const fs::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::error_code error = last_error();
    discard(file, temporary);
    return error;
  }
  ::close(fd_of(file));  // the content is on the disk already: closing cannot undo the rename
  return {};
}

// Makes the rename itself durable. The file's content is already on disk, so a failure here
// does not undo the write and is not reported.
void sync_folder(const fs::path& folder) {
  const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void remove_if_abandoned(const fs::path& path) {
  // A temporary file that its owner may only write is opened for writing.
  int fd = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = open_retrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {
  }, named{};
  // Only when no writer holds it, and only the file that still bears the name: a writer that has
  // just renamed it has made it the target.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && same_file(opened, named) && S_ISREG(named.st_mode))
    ::unlink(path.c_str());
  ::close(fd);  // and with it the lock
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // A file system that cannot rename without replacing: a second name, which is never made over
  // another, then the first one removed; for a folder, or where there are no second names, the
  // target is looked at just before the rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  if (errno == EEXIST) return last_error();
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) return std::make_error_code(std::errc::file_exists);
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

Handle open_source(const fs::path& path, std::error_code& error) {
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = last_error();
  return fd < 0 ? kNoFile : fd;
}

std::error_code read_source(Handle file, std::string& bytes, Times& times, Permissions& permissions) {
  struct stat info {};
  if (::fstat(fd_of(file), &info) != 0) return last_error();
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  times = {info.st_atim.tv_sec * 1000000000LL + info.st_atim.tv_nsec,
           info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  permissions = {info.st_mode & 07777u, info.st_uid, info.st_gid};
  return read_up_to(file, UINT64_MAX, bytes);
}

void close(Handle file) { ::close(fd_of(file)); }

// The temporary name is a name of the file itself, so the file is held (shared) from before the
// name exists until it is gone again: the removal of abandoned temporary files, which takes the
// file exclusively first, passes it by, and takes it once its writer was killed. Only a plain
// file with no other name gets a second name, so that what another name (or a link's target)
// goes on to write into never reaches the backup.
bool link_as_backup(const fs::path& source, const fs::path& backup,
                    const std::function<fs::path()>& next_temporary, std::error_code& error) {
  const int fd = open_retrying(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }  // and with it the hold
  } closer{fd};
  struct stat opened {
  }, named{};
  if (::fstat(fd, &opened) != 0 || ::lstat(source.c_str(), &named) != 0 || !same_file(opened, named) ||
      !S_ISREG(named.st_mode) || named.st_nlink != 1)
    return false;
  if (lock_file(fd, LOCK_SH) != 0) return false;
  fs::path temporary;
  int linked = -1;
  for (int attempt = 0; attempt < 16 && linked != 0; ++attempt) {
    temporary = next_temporary();
    linked = ::link(source.c_str(), temporary.c_str());
    if (linked != 0 && errno != EEXIST) return false;
  }
  if (linked != 0) return false;
  // The name may have come to another file (a save replaced it) between the opening and the
  // link: that one is not held, and is copied instead.
  struct stat made {};
  if (::lstat(temporary.c_str(), &made) != 0 || !same_file(made, opened)) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), backup.c_str()) != 0) error = last_error();
  // When the backup already is a name of the same file (another save linked it there first),
  // the rename leaves both names in place and succeeds: the temporary name goes here then, as
  // after a failure.
  if (::lstat(temporary.c_str(), &made) == 0 && same_file(made, opened)) ::unlink(temporary.c_str());
  return true;
}

Handle open_for_reading(const fs::path& path, FileKind& kind, std::uint64_t& size, std::error_code& error) {
  // Told before the opening, which a device may answer with an action of its own, and again of
  // what was opened, which may have taken the name meanwhile; a named pipe opened without
  // waiting for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = last_error();
    return kNoFile;
  }
  kind = kind_of(info.st_mode);
  if (kind != FileKind::regular) return kNoFile;
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = last_error();
    return kNoFile;
  }
  if (::fstat(fd, &info) != 0) {
    error = last_error();
    ::close(fd);
    return kNoFile;
  }
  kind = kind_of(info.st_mode);
  if (kind != FileKind::regular) {
    ::close(fd);
    return kNoFile;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

std::error_code read_up_to(Handle file, std::uint64_t limit, std::string& bytes) {
  char buffer[1 << 16];
  for (std::uint64_t left = limit; left > 0;) {
    const ssize_t n =
        ::read(fd_of(file), buffer, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    left -= static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace vellumark::file_io_os
