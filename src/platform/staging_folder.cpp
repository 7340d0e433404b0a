#include "platform/staging_folder.h"

#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/live_objects.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

// Inside the folder while its files take their places: the target folder's former files, kept
// until every new one is in place, so that they can go back should one fail.
constexpr std::string_view kFormerFiles = ".former";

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
  // A folder that is there already may be another's, or hold what the user keeps.
  if (!create_new_directory(path_))
    throw OsError("Could not make the folder " + path_ + ": something of that name is there already.");
  LiveObjects<StagingFolder>::all().add(this);
}

StagingFolder::~StagingFolder() {
  discard();
  LiveObjects<StagingFolder>::all().remove(this);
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
    if (name != kFormerFiles && is_regular_file(folder.join(name).str())) names.push_back(name);
  struct Move {
    std::string name;
    bool taken = false;      // a file of that name is in the target folder
    bool set_aside = false;  // that file is in the former files
    bool moved = false;      // the new file is in its place
  };
  std::vector<Move> moves;
  // What stands in the way and is not a file (a folder, say) is the user's: nothing moves.
  for (const std::string& name : names) {
    const std::string place = target.join(name).str();
    const bool taken = path_exists(place);
    if (taken && !is_regular_file(place))
      throw OsError("Could not put " + name + " into " + target_ + ": " + place +
                    " is there already and is not a file.");
    moves.push_back(Move{name, taken});
  }

  // Should the target folder change meanwhile, a move that finds a file gone, or one come, fails
  // and everything goes back: no move replaces a file.
  bool former_made = false;
  try {
    for (Move& move : moves) {
      const std::string& name = move.name;
      const std::string place = target.join(name).str();
      if (move.taken) {
        if (!former_made && !is_directory(former.str()) && !create_new_directory(former.str()))
          throw OsError("Could not make the folder " + former.str() + ".");
        former_made = true;
        rename_path(place, former.join(name).str());
        move.set_aside = true;
      }
      rename_path(folder.join(name).str(), place);
      move.moved = true;
    }
  } catch (...) {
    std::vector<std::string> kept;
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
      const std::string place = target.join(move->name).str();
      if (move->moved) undo_move(place, folder.join(move->name).str());
      if (move->set_aside && !undo_move(former.join(move->name).str(), place))
        kept.insert(kept.begin(), former.join(move->name).str());  // in name order
    }
    if (kept.empty()) throw;
    // The user's files that could not go back are the only copies left: no discard removes them.
    keeps_former_ = true;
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
  try {
    remove_tree(path_);
  } catch (...) {
  }
  return placed;
}

bool StagingFolder::discard() noexcept {
  std::lock_guard lock(mutex_);
  if (state_ == State::published) return true;
  state_ = State::discarded;
  try {
    if (!keeps_former_) {
      remove_tree(path_);
      return true;
    }
    const WinPath folder = WinPath::parse(path_);
    for (const std::string& name : list_directory(path_))
      if (name != kFormerFiles) remove_tree(folder.join(name).str());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vellumark
