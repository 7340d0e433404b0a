#pragma once
// Windows path text, pure: no file system. Every path inside the program is a Windows path;
// "/" and "\" both separate, empty and "." components are dropped, ".." stays.
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

class WinPath {
 public:
  WinPath() = default;
  /// Reads a path text: optional drive ("C:") or UNC share ("\\server\share"), optional root,
  /// then components.
  static WinPath parse(std::string_view text);

  /// "C:", "\\server\share" (separators as "\"), or "" when there is none.
  const std::string& drive() const { return drive_; }
  /// True when the path has a root separator after its drive (a UNC share always has one).
  bool has_root() const { return root_; }
  const std::vector<std::string>& parts() const { return parts_; }
  bool empty() const { return drive_.empty() && !root_ && parts_.empty(); }

  /// Absolute only with both a drive (or share) and a root.
  bool is_absolute() const { return !drive_.empty() && root_; }

  /// Normalised text: drive, root and components joined with "\", no trailing separator;
  /// letters as given. An empty relative path is ".".
  std::string str() const;

  /// `other` appended, as Windows joins paths: an absolute `other`, or one with another drive,
  /// replaces this one; a rooted `other` keeps only this drive.
  WinPath join(const WinPath& other) const;
  WinPath join(std::string_view other) const { return join(parse(other)); }

  /// The path without its last component (itself when there is none).
  WinPath parent() const;
  /// Last component, "" when there is none.
  std::string name() const;

  /// "." dropped already; ".." removes the component before it (at the root it is dropped).
  WinPath collapsed() const;

  /// Same drive, root and components, compared without regard to letter case.
  bool same_as(const WinPath& other) const;
  /// `prefix` equals the leading run of this path (drive, root and its components),
  /// compared without regard to letter case.
  bool starts_with(const WinPath& prefix) const;

  /// The components of this path after `base` (which must be a leading run, see starts_with).
  std::vector<std::string> parts_after(const WinPath& base) const;

  /// A path made of drive, root and components as given.
  static WinPath from_parts(std::string drive, bool root, std::vector<std::string> parts);

 private:
  std::string drive_;
  bool root_ = false;
  std::vector<std::string> parts_;
};

/// Normalised text of a path text (WinPath::parse(text).str()).
std::string normalize_win_path(std::string_view text);

}  // namespace vellumark
