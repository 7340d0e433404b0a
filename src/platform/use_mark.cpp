#include "platform/use_mark.h"

#include <utility>

#include "platform/errors.h"
#include "platform/file_io_os.h"
#include "platform/host_fs.h"

namespace vellumark {

namespace os = file_io_os;

namespace {

std::filesystem::path mark_of(const std::string& path) { return to_host(path + ".lock"); }

}  // namespace

UseMark::UseMark(std::string path) : path_(std::move(path)), held_(os::hold_shared_mark(mark_of(path_))) {
  if (held_ == os::kNoFile)
    throw OsError("Could not mark " + path_ + " as in use: its mark " + path_ + ".lock could not be held.");
}

UseMark::~UseMark() {
  // Left where it is: another program may hold it too, and a free mark is no harm.
  if (held_ != os::kNoFile) os::close(held_);
}

UseMark::UseMark(UseMark&& other) noexcept
    : path_(std::move(other.path_)), held_(std::exchange(other.held_, os::kNoFile)) {}

UseMark& UseMark::operator=(UseMark&& other) noexcept {
  if (this != &other) {
    if (held_ != os::kNoFile) os::close(held_);
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, os::kNoFile);
  }
  return *this;
}

bool in_use_by_a_program(const std::string& path) {
  try {
    return os::mark_held(mark_of(path));
  } catch (const Error&) {
    return false;  // a path that names no file of this system: nothing marks it
  }
}

bool remove_unless_in_use(const std::string& path) {
  const std::filesystem::path mark = mark_of(path);
  const os::Handle taken = os::take_free_mark(mark);
  if (taken == os::kNoFile) {
    if (os::mark_held(mark)) return false;
    // No mark can be made there (a folder this user may not write, say): nobody holds one, and
    // the removal says why it fails, if it does.
    remove_file(path);
    return true;
  }
  try {
    remove_file(path);
  } catch (...) {
    os::discard(taken, mark);
    throw;
  }
  os::discard(taken, mark);
  return true;
}

}  // namespace vellumark
