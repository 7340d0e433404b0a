#include "platform/staging_folder.h"

#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/file_io_os.h"
#include "platform/host_fs.h"
#include "platform/live_objects.h"
#include "platform/win_path.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

namespace os = file_io_os;

// Inside the folder while its files take their places: the target folder's former files, kept
// until every new one is in place, so that they can go back should one fail.
constexpr std::string_view kFormerFiles = ".former";
// Inside the folder while it is in use: the mark of the program that uses it, held (Linux: an
// exclusive lock; Windows: open, sharing nothing) until the folder goes or the program ends,
// however it ends. A folder whose mark nobody holds is abandoned.
constexpr std::string_view kOwnerMark = ".owner";
// Inside the folder once a failed publish could not put the target folder's former files back:
// they stay in its former files for the user, whom the failure's message told where.
constexpr std::string_view kKeptMark = ".kept";

// Moves a file back where it was, should a later one fail to take its place; false when it
// cannot, and then it stays where it is.
bool undo_move(const std::string& from, const std::string& to) noexcept {
  try {
    rename_path(from, to);
    return true;
  } catch (...) {
    return false;
  }
}

// Puts the file `from` in the place of the file `to` in one step, and the file that was there
// at `kept`; throws OsError.
void replace_keeping(const std::string& from, const std::string& to, const std::string& kept) {
  if (const std::error_code error = os::replace_keeping(to_host(from), to_host(to), to_host(kept)))
    throw OsError("Could not put " + from + " in the place of " + to + ": " + error.message());
}

// What a failure's message adds when files that were in the target folder could not go back.
std::string kept_text(const std::vector<std::string>& kept) {
  std::string paths;
  for (const std::string& path : kept) paths += (paths.empty() ? "" : ", ") + path;
  return kept.size() == 1 ? " The file that was there before could not go back and is kept as " + paths + "."
                          : " The files that were there before could not go back and are kept as " + paths + ".";
}

}  // namespace

std::string unique_folder_name(std::string_view prefix) { return std::string(prefix) + random_hex(8); }

StagingFolder::StagingFolder(std::string path)
    : target_(WinPath::parse(path).parent().str()), path_(std::move(path)) {
  create_directories(target_);
  // Made where it could never go again, it would stay with whatever was written into it.
  refuse_folder_that_keeps_what_is_added(target_, "Could not write into " + target_);
  // A folder that is there already may be another's, or hold what the user keeps.
  if (!create_new_directory(path_))
    throw OsError("Could not make the folder " + path_ + ": something of that name is there already.");
  // Marked at once: another program that clears abandoned folders may take this one for one
  // between its making and its marking, and then it is its.
  const std::string mark = WinPath::parse(path_).join(kOwnerMark).str();
  std::error_code error;
  owner_ = os::create_temporary(to_host(mark), nullptr, error);
  if (owner_ == os::kNoFile) {
    if (error == std::errc::file_exists || error == std::errc::no_such_file_or_directory)
      throw OsError("Could not make the folder " + path_ + ": another program took it for an abandoned one.");
    try {
      remove_tree(path_);
    } catch (...) {
    }
    throw OsError("Could not make the folder " + path_ + ": " + error.message());
  }
  LiveObjects<StagingFolder>::all().add(this);
}

StagingFolder::~StagingFolder() {
  discard();
  LiveObjects<StagingFolder>::all().remove(this);
}

void StagingFolder::release_mark() noexcept {
  if (owner_ == os::kNoFile) return;
  os::discard(std::exchange(owner_, os::kNoFile), to_host(WinPath::parse(path_).join(kOwnerMark).str()));
}

void remove_abandoned_staging_folders(std::string_view target, std::string_view prefix) noexcept {
  std::vector<std::string> names;
  try {
    names = list_directory(target);
  } catch (...) {
    return;  // no folder, nothing abandoned in it
  }
  const WinPath folder = WinPath::parse(target);
  for (const std::string& name : names) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    try {
      const WinPath staging = folder.join(name);
      // Another user's, whatever its name (made in a folder that others may write, say), is not
      // this user's to take.
      if (is_symlink(staging.str()) || !is_directory(staging.str()) ||
          !os::owned_by_this_user(to_host(staging.str())))
        continue;
      const fs::path mark = to_host(staging.join(kOwnerMark).str());
      // Held, its program runs.
      const os::Handle held = os::take_free_mark(mark);
      if (held == os::kNoFile) continue;
      // The target folder's former files are never the only copy of what it held: a publish puts
      // a file at each name before it keeps the one that was there. They stay only where a failed
      // publish told the user it kept them, and only as long as there are any.
      const WinPath former = staging.join(kFormerFiles);
      const bool keeps = path_exists(staging.join(kKeptMark).str()) && is_directory(former.str()) &&
                         !list_directory(former.str()).empty();
      try {
        for (const std::string& inside : list_directory(staging.str()))
          if (inside != kOwnerMark && !(keeps && (inside == kFormerFiles || inside == kKeptMark)))
            remove_tree(staging.join(inside).str());
        os::discard(held, mark);
        if (!keeps) remove_tree(staging.str());
      } catch (...) {
        os::discard(held, mark);  // what is left, the next one takes
      }
    } catch (...) {
      // What cannot be looked at now stays for the next time.
    }
  }
}

void discard_all_staging_folders() noexcept {
  LiveObjects<StagingFolder>::all().for_each([](StagingFolder& folder) { folder.discard(); });
}

std::vector<std::string> StagingFolder::publish() {
  std::lock_guard lock(mutex_);
  if (state_ != State::open)
    throw OsError("The files of " + path_ + " were " +
                  (state_ == State::published ? "moved already." : "discarded."));
  const WinPath folder = WinPath::parse(path_);
  const WinPath target = WinPath::parse(target_);
  const WinPath former = folder.join(kFormerFiles);

  std::vector<std::string> names;
  for (const std::string& name : list_directory(path_))
    if (name != kFormerFiles && name != kOwnerMark && is_regular_file(folder.join(name).str())) names.push_back(name);
  struct Move {
    std::string name;
    bool taken = false;  // a file of that name is in the target folder
    bool moved = false;  // the new file is in its place (and the earlier one in the former files)
  };
  std::vector<Move> moves;
  // The new files take the permissions of those they replace, so that none is more open than the
  // one before.
  for (const std::string& name : names) {
    check_place(name);
    const std::string place = target.join(name).str();
    const bool taken = path_exists(place);
    if (taken) take_permissions_of(place, folder.join(name).str(), "Could not put " + name + " into " + target_);
    moves.push_back(Move{name, taken});
  }

  // Each file takes its place in one step, the earlier one going into the former files at the
  // same moment: the name never lacks a file. Should the target folder change meanwhile, a move
  // that finds a file gone, or one come, fails and everything goes back.
  bool former_made = false;
  try {
    for (Move& move : moves) {
      const std::string& name = move.name;
      const std::string place = target.join(name).str();
      if (move.taken) {
        if (!former_made && !is_directory(former.str()) && !create_new_directory(former.str()))
          throw OsError("Could not make the folder " + former.str() + ".");
        former_made = true;
        replace_keeping(folder.join(name).str(), place, former.join(name).str());
      } else {
        rename_path(folder.join(name).str(), place);
      }
      move.moved = true;
    }
  } catch (...) {
    std::vector<std::string> kept;
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
      if (!move->moved) continue;
      const std::string place = target.join(move->name).str();
      const std::string staged = folder.join(move->name).str();
      if (!move->taken) {
        undo_move(place, staged);
        continue;
      }
      try {
        replace_keeping(former.join(move->name).str(), place, staged);
      } catch (...) {
        kept.insert(kept.begin(), former.join(move->name).str());  // in name order
      }
    }
    if (kept.empty()) throw;
    // The user's files that could not go back are the only copies left: no discard removes them,
    // nor the clearing of abandoned folders once this program has gone, told so by a mark.
    keeps_former_ = true;
    try {
      AppendingFile mark(folder.join(kKeptMark).str());
    } catch (...) {
      // Without its mark the folder is kept while this program runs only; the message still says
      // where the files are.
    }
    try {
      throw;
    } catch (const std::exception& error) {
      throw OsError(error.what() + kept_text(kept));
    }
  }
  state_ = State::published;
  std::vector<std::string> placed;
  for (const std::string& name : names) placed.push_back(target.join(name).str());
  // The files are in place: a folder that will not go changes nothing of that.
  release_mark();
  try {
    if (os::owned_by_this_user(to_host(path_))) remove_tree(path_);
  } catch (...) {
  }
  return placed;
}

void StagingFolder::check_place(const std::string& name) const {
  const std::string place = WinPath::parse(target_).join(name).str();
  const std::string what = "Could not put " + name + " into " + target_;
  // What stands in the way and is not a file (a folder, say) is the user's; nor does a file there
  // move that the program would not replace (a read-only one).
  if (path_exists(place) && !is_regular_file(place))
    throw OsError(what + ": " + place + " is there already and is not a file.");
  require_replaceable(place, what);
}

bool StagingFolder::discard() noexcept {
  std::lock_guard lock(mutex_);
  if (state_ == State::published) return true;
  state_ = State::discarded;
  release_mark();
  try {
    // Taken away and replaced by another's folder of its name (where others may write): that one
    // is not this program's to remove.
    if (!os::owned_by_this_user(to_host(path_))) return !path_exists(path_);
    if (!keeps_former_) {
      remove_tree(path_);
      return true;
    }
    const WinPath folder = WinPath::parse(path_);
    for (const std::string& name : list_directory(path_))
      if (name != kFormerFiles && name != kKeptMark) remove_tree(folder.join(name).str());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vellumark
