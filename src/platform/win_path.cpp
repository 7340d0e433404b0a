/*
 * Splits Windows path text into a drive (a letter with a colon, or \\server\share), a root flag
 * and a list of components, and rebuilds text from them with backslashes. Empty and "." components
 * are dropped while parsing; ".." stays until collapsed() resolves it. same_as, starts_with and
 * the drive check of join compare whole components through iequals, so case never matters.
 */
#include "platform/win_path.h"

#include "platform/text.h"

namespace vellumark {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Appends the components of `rest` to `parts`, dropping empty and "." ones.
void add_components(std::string_view rest, std::vector<std::string>& parts) {
  size_t i = 0;
  // The <= runs one more pass after the last separator, so the final component is taken; a
  // trailing separator gives an empty part, which is dropped.
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    i = j + 1;
  }
}

}  // namespace

WinPath WinPath::parse(std::string_view text) {
  WinPath p;
  std::string_view rest = text;
  // Exactly two leading separators start a UNC prefix; three or more mean a rooted path. With an
  // empty server or share it falls through, so "\\srv" parses as rooted with the one part "srv".
  if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1]) && (rest.size() == 2 || !is_sep(rest[2]))) {
    // UNC: \\server\share
    size_t server_end = 2;
    while (server_end < rest.size() && !is_sep(rest[server_end])) ++server_end;
    size_t share_begin = server_end + 1;
    size_t share_end = share_begin;
    while (share_end < rest.size() && !is_sep(rest[share_end])) ++share_end;
    if (server_end > 2 && share_begin < rest.size() && share_end > share_begin) {
      p.drive_ = "\\\\" + std::string(rest.substr(2, server_end - 2)) + "\\" +
                 std::string(rest.substr(share_begin, share_end - share_begin));
      p.root_ = true;
      add_components(rest.substr(share_end), p.parts_);
      return p;
    }
  }
  if (rest.size() >= 2 && rest[1] == ':' && is_ascii_letter(rest[0])) {
    p.drive_ = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  if (!rest.empty() && is_sep(rest[0])) p.root_ = true;
  add_components(rest, p.parts_);
  return p;
}

std::string WinPath::str() const {
  std::string out = drive_;
  if (root_) out += '\\';
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (i) out += '\\';
    out += parts_[i];
  }
  // A path with no drive, no root and no parts prints as "."; "C:" alone stays "C:".
  if (out.empty()) return ".";
  return out;
}

WinPath WinPath::join(const WinPath& other) const {
  if (other.is_absolute()) return other;
  // A drive that differs, compared without case, makes this path count for nothing, as an absolute
  // path does.
  if (!other.drive_.empty() && !iequals(other.drive_, drive_)) return other;
  WinPath out = *this;
  // Rooted without a drive: this drive is kept, all parts replaced.
  if (other.root_) {
    out.root_ = true;
    out.parts_ = other.parts_;
    return out;
  }
  out.parts_.insert(out.parts_.end(), other.parts_.begin(), other.parts_.end());
  return out;
}

WinPath WinPath::parent() const {
  WinPath out = *this;
  // With no parts the path comes back unchanged.
  if (!out.parts_.empty()) out.parts_.pop_back();
  return out;
}

std::string WinPath::name() const { return parts_.empty() ? std::string() : parts_.back(); }

WinPath WinPath::collapsed() const {
  WinPath out = *this;
  out.parts_.clear();
  for (const auto& part : parts_) {
    if (part == "..") {
      // ".." cancels the part before it; in a rooted path a surplus one is dropped, so
      // "\a\..\..\b" gives "\b" while "a\..\..\b" gives "..\b".
      if (!out.parts_.empty() && out.parts_.back() != "..") {
        out.parts_.pop_back();
      } else if (!root_) {
        out.parts_.push_back(part);  // a relative path keeps leading ".."
      }
    } else {
      out.parts_.push_back(part);
    }
  }
  return out;
}

bool WinPath::same_as(const WinPath& other) const {
  if (root_ != other.root_ || parts_.size() != other.parts_.size()) return false;
  if (!iequals(drive_, other.drive_)) return false;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (!iequals(parts_[i], other.parts_[i])) return false;
  }
  return true;
}

bool WinPath::starts_with(const WinPath& prefix) const {
  if (root_ != prefix.root_ || parts_.size() < prefix.parts_.size()) return false;
  if (!iequals(drive_, prefix.drive_)) return false;
  for (size_t i = 0; i < prefix.parts_.size(); ++i) {
    if (!iequals(parts_[i], prefix.parts_[i])) return false;
  }
  return true;
}

std::vector<std::string> WinPath::parts_after(const WinPath& base) const {
  // Only the count of base's parts is used; the parts themselves are not compared.
  if (base.parts_.size() >= parts_.size()) return {};
  return {parts_.begin() + static_cast<std::ptrdiff_t>(base.parts_.size()), parts_.end()};
}

WinPath WinPath::from_parts(std::string drive, bool root, std::vector<std::string> parts) {
  WinPath p;
  p.drive_ = std::move(drive);
  p.root_ = root;
  p.parts_ = std::move(parts);
  return p;
}

// For example "c:/a/./b//" gives "c:\a\b"; the drive keeps its case.
std::string normalize_win_path(std::string_view text) { return WinPath::parse(text).str(); }

}  // namespace vellumark
