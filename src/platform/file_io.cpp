#include "platform/file_io.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/file_io_os.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark {

namespace os = file_io_os;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const std::error_code& error) {
  throw OsError(what + ": " + error.message());
}

std::string utf8_name(const fs::path& host) {
  const std::u8string name = host.filename().u8string();
  return std::string(name.begin(), name.end());
}

// A temporary file's name is the fitted name of its file followed by a full stop, sixteen
// lower-case hexadecimal digits and ".tmp".
constexpr std::size_t kRandomDigits = 16;
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporarySuffixUnits = 1 + kRandomDigits + kTemporaryEnd.size();

// "~" and the sixteen digits that stand for a name that had to be cut.
constexpr std::size_t kDigestUnits = 1 + 16;

std::size_t code_point_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The longest start of `name` of at most `units` units that ends between two characters.
std::string_view cut_to_units(std::string_view name, std::size_t units) {
  std::size_t end = 0, used = 0;
  while (end < name.size()) {
    const std::size_t length =
        std::min(code_point_length(static_cast<unsigned char>(name[end])), name.size() - end);
    const std::size_t needed = os::name_units(name.substr(end, length));
    if (used + needed > units) break;
    used += needed;
    end += length;
  }
  return name.substr(0, end);
}

// What stands before a suffix of `suffix_units` units in a name that belongs to the file named
// `name`, in a folder whose names hold at most `max_units`.
std::string fitted_stem(std::string_view name, std::size_t suffix_units, std::size_t max_units) {
  if (os::name_units(name) + suffix_units <= max_units) return std::string(name);
  const std::size_t room =
      max_units > suffix_units + kDigestUnits ? max_units - suffix_units - kDigestUnits : 0;
  Sha256 digest;
  digest.update(os::name_key(name));
  return std::string(cut_to_units(name, room)) + "~" + digest.hex().substr(0, kDigestUnits - 1);
}

// True for a name this module gives a temporary file whose stem is `stem`.
bool is_temporary_name(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size() + kTemporarySuffixUnits || !name.ends_with(kTemporaryEnd) ||
      name[stem.size()] != '.' || os::name_key(name.substr(0, stem.size())) != os::name_key(stem))
    return false;
  const std::string_view random = name.substr(stem.size() + 1, kRandomDigits);
  return std::all_of(random.begin(), random.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of the file named `name` in `folder` that writers killed before
// their rename left there: only files named as this module names them for that file (any other
// file, whatever its name, is someone else's), and only those no writer still holds.
void remove_abandoned_temporaries(const fs::path& folder, const std::string& stem) {
  std::error_code error;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code gone;  // a file removed meanwhile is simply not taken
    if (is_temporary_name(utf8_name(it->path()), stem) && it->is_regular_file(gone) && !it->is_symlink(gone))
      found.push_back(it->path());
  }
  for (const auto& temporary : found) os::remove_if_abandoned(temporary);
}

std::string temporary_stem(const fs::path& folder, const std::string& name) {
  return fitted_stem(name, kTemporarySuffixUnits, os::max_name_units(folder));
}

std::string temporary_suffix() { return "." + random_hex(kRandomDigits / 2) + std::string(kTemporaryEnd); }

// A new temporary file's path for the file at `target`, whose temporary files begin with `stem`.
fs::path temporary_path(const fs::path& target, const std::string& stem) {
  fs::path path = target.parent_path() / fs::path(std::u8string(stem.begin(), stem.end()));
  return path += temporary_suffix();
}

fs::path folder_of(const fs::path& file) {
  return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The folders above a file that are missing, made from the top down; the ones this call made,
// in that order.
std::vector<fs::path> make_folders(const fs::path& folder, const std::string& shown_folder,
                                   const std::string& what) {
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(at, error)) || at == at.parent_path()) break;
    missing.push_back(at);
  }
  std::vector<fs::path> made;
  std::error_code error;
  for (auto it = missing.rbegin(); it != missing.rend() && !error; ++it)
    if (fs::create_directory(*it, error) && !error) made.push_back(*it);
  if (!error && !folder.empty() && !fs::is_directory(folder, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (error) {
    std::error_code ignored;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored);
    const auto nothing = link_to_nothing_on(folder);
    throw OsError(what + ": the folder " + shown_folder + " cannot be made: " +
                  (nothing ? from_host(nothing->first) + " is a link to " + from_host(nothing->second) +
                                 ", which does not exist."
                           : error.message()));
  }
  return made;
}

// "<subject> is a device, not a file." and the like, for a file of another kind than a regular one.
std::string kind_text(os::FileKind kind, const std::string& subject) {
  static constexpr std::pair<os::FileKind, const char*> nouns[] = {{os::FileKind::folder, "a folder"},
                                                                   {os::FileKind::named_pipe, "a named pipe"},
                                                                   {os::FileKind::device, "a device"},
                                                                   {os::FileKind::socket, "a socket"}};
  for (const auto& [listed, noun] : nouns)
    if (kind == listed) return subject + " is " + noun + ", not a file.";
  return subject + " is not a regular file.";
}

// What stands where a file is about to be replaced.
struct Inspected {
  os::TargetState state = os::TargetState::missing;
  std::error_code reason;  // why it is refused
  os::Permissions permissions;
};

// What stands at `target`, which is about to be replaced. Anything there that is no regular file
// is refused (a link to a device would otherwise replace the device); `subject` names it.
Inspected inspect(const fs::path& target, const std::string& what, const std::string& subject) {
  Inspected found;
  os::FileKind kind = os::FileKind::regular;
  std::error_code error;
  found.state = os::inspect_target(target, kind, found.permissions, error);
  if (found.state == os::TargetState::refused)
    found.reason = error;
  else if (error)
    fail(what, error);
  if (found.state != os::TargetState::missing && kind != os::FileKind::regular)
    throw OsError(what + ": " + kind_text(kind, subject));
  return found;
}

// The file `host` names with the links along it followed, refusing a link that another user made
// where others may write.
fs::path followed(const fs::path& host, const std::string& what) {
  std::error_code error;
  fs::path foreign;
  const fs::path target = os::final_target(host, error, foreign);
  if (!foreign.empty()) throw OsError(what + ": " + unfollowed_link_text(foreign));
  if (error) fail(what, error);
  return target;
}

// What a failure's message, which ends in the system's reason, adds for a temporary file that
// could not be removed after it.
std::string left_text(const fs::path& temporary, const std::error_code& error) {
  if (!error) return "";
  return ". Its temporary file " + from_host(temporary) + " could not be removed: " + error.message() + ".";
}

// Refuses a folder where a temporary file could be made and never removed.
void refuse_folder_that_keeps(const fs::path& folder, const std::string& what) {
  if (os::keeps_what_is_added(folder))
    throw OsError(what + ": the folder " + from_host(folder) +
                  " lets files be added but not removed, so nothing was written.");
}

// A replacement under way: the temporary file, the file it replaces, and the folders it made.
class Replacement {
 public:
  // `host`: the file as named, links not followed yet; `what` begins a failure's message, in
  // which `subject` stands for the file replaced.
  // `like`: the permissions the new file takes instead of those of the file it replaces,
  // whatever that file's state; `clean` false when the abandoned temporary files are cleared.
  Replacement(const fs::path& host, const std::string& shown_folder, std::string what,
              const std::string& subject = "it", const os::Permissions* like = nullptr, bool clean = true)
      : what_(std::move(what)) {
    followed(host, what_);  // no folder is made through a link that is not followed
    made_folders_ = make_folders(host.parent_path(), shown_folder, what_);
    try {
      target_ = followed(host, what_);
      const Inspected found = inspect(target_, what_, subject);
      if (like) {
        kept_ = *like;
      } else if (found.state == os::TargetState::read_only) {
        throw OsError(what_ + ": the file is read-only, so nothing was written.");
      } else if (found.state == os::TargetState::refused) {
        fail(what_, found.reason);
      } else if (found.state == os::TargetState::writable) {
        kept_ = found.permissions;
      }
      const fs::path folder = folder_of(target_);
      refuse_folder_that_keeps(folder, what_);
      const std::string stem = temporary_stem(folder, utf8_name(target_));
      if (clean) remove_abandoned_temporaries(folder, stem);
      // Exclusive creation never takes over an existing name; a clash with another writer's
      // random part only means drawing again.
      std::error_code error;
      for (int attempt = 0; attempt < 16 && file_ == os::kNoFile; ++attempt) {
        temporary_ = temporary_path(target_, stem);
        file_ = os::create_temporary(temporary_, kept_ ? &*kept_ : nullptr, error);
        if (file_ == os::kNoFile && error != std::errc::file_exists) fail(what_, error);
      }
      if (file_ == os::kNoFile) fail(what_, std::make_error_code(std::errc::file_exists));
    } catch (...) {
      remove_made_folders();
      throw;
    }
  }

  ~Replacement() { discard(); }

  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  void write(std::string_view bytes) {
    if (const std::error_code error = os::write_all(file_, bytes)) fail_discarding(error);
  }

  void set_times(const os::Times& times) {
    if (const std::error_code error = os::set_times(file_, times)) fail_discarding(error);
  }

  // The new content made whole on the disk, with the permissions it takes, ready to take the
  // file's place.
  void seal() {
    std::error_code error;
    std::string failed_extra;
    if (kept_) error = os::take_permissions(file_, *kept_, failed_extra);
    if (error && !failed_extra.empty())
      fail_discarding(error, failed_extra == "system.posix_acl_access" || failed_extra == "DACL"
                                 ? "its access control list could not be kept"
                                 : "its extended attribute " + failed_extra + " could not be kept");
    if (!error) error = os::sync(file_);
    if (error) fail_discarding(error);
  }

  // Renames the sealed content over the file.
  void put_in_place() {
    std::error_code left;
    if (const std::error_code error = os::replace(std::exchange(file_, os::kNoFile), temporary_, target_, left)) {
      remove_made_folders();
      throw OsError(what_ + ": " + error.message() + left_text(temporary_, left));
    }
    made_folders_.clear();
    os::sync_folder(folder_of(target_));
  }

  // Removes the temporary file, unless it took the file's place; the reason when it could not.
  std::error_code discard() noexcept {
    std::error_code error;
    if (file_ != os::kNoFile) error = os::discard(std::exchange(file_, os::kNoFile), temporary_);
    remove_made_folders();
    return error;
  }

  // Fails with `error`, having removed the temporary file first, or saying why it could not.
  [[noreturn]] void fail_discarding(const std::error_code& error, const std::string& reason = "") {
    const std::error_code left = discard();
    throw OsError(what_ + ": " + (reason.empty() ? "" : reason + ": ") + error.message() +
                  left_text(temporary_, left));
  }

 private:
  void remove_made_folders() noexcept {
    std::error_code ignored;  // a folder that someone else has put something into stays
    for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) fs::remove(*it, ignored);
    made_folders_.clear();
  }

  std::string what_;
  std::vector<fs::path> made_folders_;
  fs::path target_;  // links followed
  fs::path temporary_;
  os::Handle file_ = os::kNoFile;
  std::optional<os::Permissions> kept_;  // those the new file takes
};

// How a failure's message names the backup of the file it names.
constexpr const char* kBackupSubject = "its backup";

// The backup of the file at `path` (a Windows path), made ready as `backup` and put in its place
// by finish(): a second name of the file or a copy of it, in a temporary file of the backup's.
// Dropped unfinished, it leaves the backup that was there as it was.
class Backup {
 public:
  Backup(const std::string& path, const std::string& backup) : what_("Could not keep a backup of " + path) {
    const WinPath named = WinPath::parse(backup);
    const fs::path host = to_host(named.str());
    target_ = followed(host, what_);
    inspect(target_, what_, kBackupSubject);
    const fs::path folder = folder_of(target_);
    refuse_folder_that_keeps(folder, what_);
    const std::string stem = temporary_stem(folder, utf8_name(target_));
    remove_abandoned_temporaries(folder, stem);
    if (os::link_for_backup(to_host(path), [&] { return temporary_path(target_, stem); }, link_)) return;
    // A copy of the file as opened, to its end, whatever takes its name meanwhile. It is read
    // whole and closed before the copy is written: an open file is one that Windows does not let
    // another save replace.
    std::string bytes;
    os::Times times;
    os::Permissions permissions;
    std::error_code error;
    const os::Handle file = os::open_source(to_host(path), error);
    if (file == os::kNoFile) fail(what_, error);
    error = os::read_source(file, bytes, times, permissions);
    os::close(file);
    if (error) fail(what_, error);
    copy_.emplace(host, named.parent().str(), what_, kBackupSubject, &permissions, false);
    copy_->write(bytes);
    copy_->set_times(times);
    copy_->seal();
  }

  ~Backup() { drop(); }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;

  void finish() {
    if (copy_) {
      copy_->put_in_place();
      return;
    }
    if (const std::error_code error = os::finish_backup_link(link_, target_)) fail(what_, error);
  }

  // Removes what was made ready; the temporary file's name and the reason when it could not.
  std::pair<fs::path, std::error_code> drop() noexcept {
    if (copy_) return {fs::path(), copy_->discard()};
    if (link_.held == os::kNoFile) return {};
    return {link_.temporary, os::drop_backup_link(link_)};
  }

 private:
  std::string what_;
  fs::path target_;  // links followed
  os::BackupLink link_;
  std::optional<Replacement> copy_;
};

}  // namespace

struct FileReplacement::State {
  Replacement replacement;
  std::unique_ptr<Backup> backup;
};

FileReplacement::FileReplacement(const std::string& path) : path_(path) {
  const WinPath named = WinPath::parse(path);
  const std::string what = "Could not write " + path;
  if (named.name().empty()) throw OsError(what + ": it names no file.");
  state_.reset(new State{Replacement(to_host(named.str()), named.parent().str(), what), nullptr});
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::keep_backup(const std::string& backup) {
  state_->backup = std::make_unique<Backup>(path_, backup);
}

void FileReplacement::write(std::string_view bytes) { state_->replacement.write(bytes); }

void FileReplacement::commit() {
  Replacement& replacement = state_->replacement;
  try {
    replacement.seal();
    replacement.put_in_place();
  } catch (const OsError& error) {
    if (!state_->backup) throw;
    const auto [temporary, left] = state_->backup->drop();
    throw OsError(error.what() + left_text(temporary, left));
  }
  // The earlier backup stays until the file holds its new content: had the save failed, or had
  // the program been killed before, the backup would have been the same as the file. Should the
  // backup not take its place now, the save is done all the same, and the earlier backup, whole,
  // still holds a version of its own.
  if (state_->backup) {
    try {
      state_->backup->finish();
    } catch (const OsError&) {
    }
  }
}

void keep_backup(const std::string& path, const std::string& backup) { Backup(path, backup).finish(); }

namespace {

// What stands at `model`, which is about to be replaced by other means than FileReplacement,
// refused as FileReplacement refuses it.
Inspected replaceable(const std::string& model, const std::string& what) {
  const Inspected found = inspect(to_host(model), what, model);
  if (found.state == os::TargetState::read_only)
    throw OsError(what + ": " + model + " is read-only, so it was left as it was.");
  if (found.state == os::TargetState::refused) fail(what, found.reason);
  return found;
}

}  // namespace

void require_replaceable(const std::string& path, const std::string& what) { replaceable(path, what); }

void refuse_folder_that_keeps_what_is_added(std::string_view folder, const std::string& what) {
  refuse_folder_that_keeps(to_host(folder), what);
}

void take_permissions_of(const std::string& model, const std::string& file, const std::string& what) {
  const Inspected found = replaceable(model, what);
  if (found.state == os::TargetState::missing) return;
  std::error_code error;
  const os::Handle handle = os::open_for_permissions(to_host(file), error);
  if (handle == os::kNoFile) fail(what, error);
  std::string failed_extra;
  error = os::take_permissions(handle, found.permissions, failed_extra);
  os::close(handle);
  if (error) fail(what, error);
}

std::string fitted_file_name(std::string_view folder, std::string_view name, std::string_view suffix) {
  const std::string folder_text = std::string(folder.empty() ? "." : folder);
  return fitted_stem(name, os::name_units(suffix), os::max_name_units(to_host(folder_text))) +
         std::string(suffix);
}

std::string bytes_digest(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hex();
}

std::string file_digest(std::string_view path) { return bytes_digest(read_regular_file(path)); }

std::string read_regular_file(std::string_view path, std::uint64_t max_bytes) {
  const std::string what = "Could not read " + std::string(path);
  os::FileKind kind = os::FileKind::regular;
  std::uint64_t size = 0;
  std::error_code error;
  const os::Handle file = os::open_for_reading(to_host(path), kind, size, error);
  if (error) fail(what, error);
  if (kind != os::FileKind::regular) throw OsError(what + ": " + kind_text(kind, "it"));
  std::string bytes;
  if (size <= max_bytes) {
    bytes.reserve(static_cast<std::size_t>(size));
    error = os::read_up_to(file, max_bytes + 1, bytes);
  }
  os::close(file);
  if (error) fail(what, error);
  if (size > max_bytes || bytes.size() > max_bytes) {
    const std::string most = max_bytes >= (std::uint64_t{1} << 20) ? std::to_string(max_bytes >> 20) + " MB"
                                                                   : std::to_string(max_bytes) + " bytes";
    throw OsError(what + ": it is larger than " + most + ", the most this program reads.");
  }
  return bytes;
}

}  // namespace vellumark
