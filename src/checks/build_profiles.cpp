/*
 * apply_profile returns a changed copy with a profile's compression, signing and verbosity
 * settings; summarize_profile only reads those fields back.
 */
#include "checks/build_profiles.h"

namespace vellumark {

Project apply_profile(const Project& project, std::string_view profile) {
  Project copy = project;  // records copy deeply: entry lists included
  copy.build_profile = std::string(profile);
  // Debug turns compression and signing off, whatever the project had.
  if (profile == "Debug") {
    copy.compression = "none";
    copy.solid_compression = false;
    copy.sign_enabled = false;
    copy.verbose_build = true;
    return copy;
  }
  // "Release", "Signed Release" and any unknown name: release settings.
  if (copy.compression.empty()) copy.compression = "lzma2";
  copy.solid_compression = true;
  copy.verbose_build = false;
  // Release leaves sign_enabled as the project had it; only "Signed Release" forces it on.
  if (profile == "Signed Release") copy.sign_enabled = true;
  return copy;
}

BuildProfileSummary summarize_profile(const Project& project) {
  return BuildProfileSummary(project.build_profile, project.compression,
                             project.solid_compression, project.sign_enabled,
                             project.verbose_build);
}

}  // namespace vellumark
