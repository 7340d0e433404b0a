#pragma once
// Build profiles: a profile name turned into compiler settings on a copy of the project, and a
// summary of the stored build settings for the preflight report.
#include <string>
#include <string_view>

#include "model/model.h"

namespace vellumark {

/// A project's build settings as stored. A value: fields are fixed at construction.
class BuildProfileSummary {
 public:
  BuildProfileSummary(std::string name, std::string compression, bool solid, bool signing,
                      bool verbose)
      : name_(std::move(name)),
        compression_(std::move(compression)),
        solid_(solid),
        signing_(signing),
        verbose_(verbose) {}

  const std::string& name() const { return name_; }
  const std::string& compression() const { return compression_; }
  bool solid() const { return solid_; }
  bool signing() const { return signing_; }
  bool verbose() const { return verbose_; }

  friend bool operator==(const BuildProfileSummary&, const BuildProfileSummary&) = default;

 private:
  std::string name_;
  std::string compression_;
  bool solid_;
  bool signing_;
  bool verbose_;
};

/// A copy of `project` with `build_profile` set to `profile` and that profile's settings:
/// "Debug" (no compression, no signing, verbose); "Signed Release" (signing on); any other
/// name as "Release" (signing untouched). Names compare exactly. `project` is not changed.
Project apply_profile(const Project& project, std::string_view profile);

/// The stored `build_profile`, `compression`, `solid_compression`, `sign_enabled` and
/// `verbose_build` of `project`; nothing is applied.
BuildProfileSummary summarize_profile(const Project& project);

}  // namespace vellumark
