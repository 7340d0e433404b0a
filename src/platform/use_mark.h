#pragma once
// Files that running programs are still working on (an autosave they write again and again):
// each such program holds the file's mark, and no program takes the file for one left behind
// (offers it for recovery, removes it) while any does. The mark is a file beside it, its name
// followed by ".lock", held (Linux: a shared lock; Windows: open, sharing reading and writing)
// until the program lets it go or ends, however it ends: a killed program holds nothing.
#include <cstdint>
#include <string>

namespace vellumark {

/// This program's hold on the mark of one file, for as long as the object lives.
class UseMark {
 public:
  /// Holds the mark of the file at Windows path `path` (the mark is made when missing; the file
  /// need not exist). Throws OsError when the mark cannot be had.
  explicit UseMark(std::string path);
  ~UseMark();
  UseMark(UseMark&& other) noexcept;
  UseMark& operator=(UseMark&& other) noexcept;
  UseMark(const UseMark&) = delete;
  UseMark& operator=(const UseMark&) = delete;

  /// The file the mark is of.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::intptr_t held_;
};

/// True when a running program, this one included, holds the mark of the file at `path`; false
/// for a path that names no file here.
bool in_use_by_a_program(const std::string& path);

/// Removes the file at `path`, with its mark, unless a running program holds the mark; the mark
/// is taken meanwhile, so that no program starts to hold it before the file has gone. False,
/// and the file stays, when a program holds it; true when it was removed or was not there.
/// Throws OsError when the file cannot be removed.
bool remove_unless_in_use(const std::string& path);

}  // namespace vellumark
