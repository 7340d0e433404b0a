// The file_io module's system work on Linux: descriptors, an exclusive flock held on a writer's
// temporary file until its rename, the mode, owner, group and extended attributes (the access
// control list among them) of a replaced file, second names for backups, the links the program
// follows itself, and a look at a file's kind before it is read.
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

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

using Extras = std::vector<std::pair<std::string, std::string>>;

// Calls `read(buffer, size)`, a list or get call of extended attributes, with a buffer that
// fits, into `out`; the size asked first may have grown meanwhile.
template <class Read>
std::error_code read_sized(Read read, std::string& out) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return last_error();
    out.resize(static_cast<std::size_t>(size));
    const ssize_t got = read(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<std::size_t>(got));
      return {};
    }
    if (errno != ERANGE) return last_error();
  }
}

// The extended attributes of a file, by name: `list` and `get` read them from its path or its
// descriptor. A file system that keeps none has none.
template <class List, class Get>
std::error_code read_extras(List list, Get get, Extras& extras) {
  std::string names;
  if (std::error_code error = read_sized(list, names))
    return error == std::errc::not_supported ? std::error_code() : error;
  extras.clear();
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value;
    const std::error_code error =
        read_sized([&](char* buffer, std::size_t size) { return get(name.c_str(), buffer, size); }, value);
    if (error == std::errc::no_message_available) continue;  // removed meanwhile
    if (error) return error;
    extras.emplace_back(name, std::move(value));
  }
  return {};
}

std::error_code read_extras_of(int fd, Extras& extras) {
  return read_extras([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); },
                     [fd](const char* name, char* buffer, std::size_t size) {
                       return ::fgetxattr(fd, name, buffer, size);
                     },
                     extras);
}

std::error_code read_extras_of(const fs::path& path, Extras& extras) {
  return read_extras([&](char* buffer, std::size_t size) { return ::listxattr(path.c_str(), buffer, size); },
                     [&](const char* name, char* buffer, std::size_t size) {
                       return ::getxattr(path.c_str(), name, buffer, size);
                     },
                     extras);
}

// Gives the new file `fd` the extended attributes `like` holds, and takes away those of the
// namespaces a user sets (an access control list it took from its folder, say) that `like`
// lacks, so that it is open to nobody the replaced file was not open to. The security ones,
// which the system gives a new file, it keeps unless `like` holds others.
std::error_code take_extras(int fd, const Extras& like, std::string& failed) {
  Extras has;
  if (std::error_code error = read_extras_of(fd, has)) return error;
  std::set<std::string> kept;
  for (const auto& [name, value] : like) kept.insert(name);
  for (const auto& [name, value] : has) {
    if (kept.contains(name) || !(name.starts_with("system.") || name.starts_with("user."))) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
      failed = name;
      return last_error();
    }
  }
  for (const auto& [name, value] : like) {
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
      failed = name;
      return last_error();
    }
  }
  return {};
}

}  // namespace

std::size_t max_name_units(const fs::path& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

std::size_t name_units(std::string_view name) { return name.size(); }

std::string name_key(std::string_view name) { return std::string(name); }

namespace {

// True when another user than this one may write into the folder `folder` describes: its group
// or everyone may (a named user of its access control list counts in its group's bits), or it
// is someone else's.
bool others_may_write(const struct stat& folder) {
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_uid != ::geteuid() && (folder.st_mode & S_IWUSR));
}

// True for a link in `folder` that neither this user nor the superuser made, where someone else
// may write: its maker may point it at any file of this user's. The system refuses to follow
// such a link in a sticky folder that everyone may write, where it is set to, and this program
// follows links itself.
bool is_foreign_link(const struct stat& link, const fs::path& folder) {
  if (link.st_uid == ::geteuid() || link.st_uid == 0) return false;
  struct stat info {};
  return ::stat(folder.c_str(), &info) != 0 || others_may_write(info);
}

}  // namespace

fs::path final_target(const fs::path& path, std::error_code& error, fs::path& foreign) {
  // The parts still to walk, the next one last.
  std::vector<fs::path> rest;
  const auto push_parts = [&rest](const fs::path& named) {
    const fs::path relative = named.relative_path();
    const std::vector<fs::path> parts(relative.begin(), relative.end());
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  const auto with_rest = [&rest](fs::path at) {
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) at /= *it;
    return at;
  };
  fs::path done = path.root_path();
  push_parts(path);
  int followed = 0;
  while (!rest.empty()) {
    const fs::path part = std::move(rest.back());
    rest.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      done = done.has_relative_path() && done.filename() != ".." ? done.parent_path() : done / part;
      continue;
    }
    const fs::path at = done / part;
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        error = last_error();
        return path;
      }
      return with_rest(at);  // what is missing is made as written
    }
    if (!S_ISLNK(info.st_mode)) {
      done = at;
      continue;
    }
    if (is_foreign_link(info, done.empty() ? fs::path(".") : done)) {
      foreign = at;
      return with_rest(at);
    }
    if (++followed > kMostLinks) {
      error = std::error_code(ELOOP, std::generic_category());
      return path;
    }
    const fs::path named = fs::read_symlink(at, error);
    if (error) return path;
    if (named.is_absolute()) done = named.root_path();
    push_parts(named);
  }
  return done.empty() ? path : done;
}

bool keeps_what_is_added(const fs::path& folder) {
  const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool append_only = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  ::close(fd);
  return append_only;
}

TargetState inspect_target(const fs::path& path, FileKind& kind, Permissions& permissions,
                           std::error_code& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) error = last_error();
    return TargetState::missing;
  }
  kind = kind_of(info.st_mode);
  permissions = {info.st_mode & 07777u, info.st_uid, info.st_gid, {}};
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
  // What a replacement cannot know of the file, it cannot keep: it is not replaced then.
  if (S_ISREG(info.st_mode)) error = read_extras_of(path, permissions.extras);
  return error ? TargetState::refused : TargetState::writable;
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

std::error_code take_permissions(Handle file, const Permissions& like, std::string& failed_extra) {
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
  // The access control list sets the group's bits to its mask, which the mode then sets again:
  // the same, or none when the group could not be kept, which closes the list's named entries.
  if (const std::error_code error = take_extras(fd, like.extras, failed_extra)) return error;
  return ::fchmod(fd, mode) == 0 ? std::error_code() : last_error();
}

std::error_code sync(Handle file) { return ::fsync(fd_of(file)) == 0 ? std::error_code() : last_error(); }

std::error_code discard(Handle file, const fs::path& temporary) {
  const std::error_code error = ::unlink(temporary.c_str()) == 0 ? std::error_code() : last_error();
  ::close(fd_of(file));
  return error;
}

// Renamed while still open and locked, so that the temporary file is never without its lock.
std::error_code replace(Handle file, const fs::path& temporary, const fs::path& target, std::error_code& left) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::error_code error = last_error();
    left = discard(file, temporary);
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
  // just renamed it has made it the target. Another user's, whatever its name, is not this one's.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && same_file(opened, named) && S_ISREG(named.st_mode) &&
      named.st_uid == ::geteuid())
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

std::error_code replace_keeping(const fs::path& from, const fs::path& to, const fs::path& kept) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    // `from` names the file that was at `to` now.
    const std::error_code error = rename_no_replace(from, kept);
    if (error) ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
    return error;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return last_error();
  // A file system that cannot exchange two names: the file there gets a second name, or where
  // there are none a copy, before the new one is renamed over it.
  if (::link(to.c_str(), kept.c_str()) != 0) {
    if (errno == EEXIST || errno == ENOENT) return last_error();
    std::error_code error;
    fs::copy_file(to, kept, fs::copy_options::none, error);
    if (error) return error;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
    const std::error_code error = last_error();
    ::unlink(kept.c_str());
    return error;
  }
  return {};
}

Handle take_free_mark(const fs::path& path) {
  const int fd = open_retrying(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return kNoFile;
  struct stat held {
  }, named{};
  // Free, and still the file of that name: one that a taker removed meanwhile is no mark.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      same_file(held, named))
    return fd;
  ::close(fd);
  return kNoFile;
}

Handle hold_shared_mark(const fs::path& path) {
  // A taker that found it free removes it: the lock then holds a file the name no longer gives.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = open_retrying(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return kNoFile;
    struct stat held {
    }, named{};
    if (lock_file(fd, LOCK_SH) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        same_file(held, named))
      return fd;
    ::close(fd);
  }
  return kNoFile;
}

bool mark_held(const fs::path& path) {
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // and with it the lock, had it been free
  return held;
}

bool owned_by_this_user(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

Handle open_for_permissions(const fs::path& path, std::error_code& error) {
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = last_error();
  return fd < 0 ? kNoFile : fd;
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
  permissions = {info.st_mode & 07777u, info.st_uid, info.st_gid, {}};
  if (const std::error_code error = read_extras_of(fd_of(file), permissions.extras)) return error;
  return read_up_to(file, UINT64_MAX, bytes);
}

void close(Handle file) { ::close(fd_of(file)); }

// The temporary name is a name of the file itself, so the file is held (shared) from before the
// name exists until it is gone again: the removal of abandoned temporary files, which takes the
// file exclusively first, passes it by, and takes it once its writer was killed. Only a plain
// file with no other name gets a second name, so that what another name (or a link's target)
// goes on to write into never reaches the backup.
bool link_for_backup(const fs::path& source, const std::function<fs::path()>& next_temporary, BackupLink& link) {
  const int fd = open_retrying(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {
  }, named{};
  const auto give_up = [fd] {
    ::close(fd);  // and with it the hold
    return false;
  };
  if (::fstat(fd, &opened) != 0 || ::lstat(source.c_str(), &named) != 0 || !same_file(opened, named) ||
      !S_ISREG(named.st_mode) || named.st_nlink != 1)
    return give_up();
  if (lock_file(fd, LOCK_SH) != 0) return give_up();
  fs::path temporary;
  int linked = -1;
  for (int attempt = 0; attempt < 16 && linked != 0; ++attempt) {
    temporary = next_temporary();
    linked = ::link(source.c_str(), temporary.c_str());
    if (linked != 0 && errno != EEXIST) return give_up();
  }
  if (linked != 0) return give_up();
  // The name may have come to another file (a save replaced it) between the opening and the
  // link: that one is not held, and is copied instead.
  struct stat made {};
  if (::lstat(temporary.c_str(), &made) != 0 || !same_file(made, opened)) {
    ::unlink(temporary.c_str());
    return give_up();
  }
  link = {fd, std::move(temporary)};
  return true;
}

std::error_code finish_backup_link(BackupLink& link, const fs::path& backup) {
  std::error_code error = ::rename(link.temporary.c_str(), backup.c_str()) == 0 ? std::error_code() : last_error();
  // When the backup already is a name of the same file (another save linked it there first),
  // the rename leaves both names in place and succeeds: the temporary name goes here then, as
  // after a failure.
  struct stat held {
  }, left{};
  if (::fstat(fd_of(link.held), &held) == 0 && ::lstat(link.temporary.c_str(), &left) == 0 && same_file(held, left))
    ::unlink(link.temporary.c_str());
  ::close(fd_of(std::exchange(link.held, kNoFile)));
  return error;
}

std::error_code drop_backup_link(BackupLink& link) {
  const std::error_code error = ::unlink(link.temporary.c_str()) == 0 ? std::error_code() : last_error();
  ::close(fd_of(std::exchange(link.held, kNoFile)));
  return error;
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
