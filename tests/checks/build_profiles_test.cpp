/*
 * Tests apply_profile, which returns a copy of a project with a named profile's values written
 * over compression, solid compression, signing and verbose build, and summarize_profile, which
 * reports the stored values. Settings groups those four fields so each case compares them in one
 * EXPECT_EQ. PrintTo gives gtest a readable form when a comparison fails. sample builds the input
 * project, and its file and section lists let the tests check that a copy shares no entries.
 */
#include "checks/build_profiles.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

// The field order matches the brace list in settings_of.
struct Settings {
  std::string compression;
  bool solid;
  bool signing;
  bool verbose;
  bool operator==(const Settings&) const = default;
};

// gtest finds this overload by argument-dependent lookup, because it sits in the same namespace as
// Settings.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{" << s.compression << ", solid " << s.solid << ", signing " << s.signing
      << ", verbose " << s.verbose << "}";
}

Settings settings_of(const Project& p) {
  return {p.compression, p.solid_compression, p.sign_enabled, p.verbose_build};
}

// A project whose settings differ from every profile's, with entry lists to copy.
Project sample(std::string compression, bool signing) {
  Project p;
  p.compression = std::move(compression);
  p.solid_compression = false;
  p.sign_enabled = signing;
  p.verbose_build = true;
  p.files = {FileEntry{.source = "a"}, FileEntry{.source = "b"}};
  p.preserved_section_lines.set("Dirs", {"Name: {app}\\x"});
  return p;
}

TEST(ApplyProfile, SettingsOnACopy) {
  struct Case {
    const char* profile;
    const char* compression;
    bool signing;
    Settings expected;
  };
  // The rows show each profile's rules. Debug forces "none", no solid compression, no signing and
  // a verbose build. Signed Release turns on solid compression and signing. Release turns on solid
  // compression and keeps the signing flag. Both of these keep any non-empty compression, even "
  // ", and replace an empty one with "lzma2".
  const Case cases[] = {
      {"Debug", "zip", true, {"none", false, false, true}},
      {"Signed Release", "zip", false, {"zip", true, true, false}},
      {"Signed Release", "", false, {"lzma2", true, true, false}},
      {"Release", "", true, {"lzma2", true, true, false}},
      {"Release", "bzip", false, {"bzip", true, false, false}},
      {"Release", "  ", false, {"  ", true, false, false}},
      // Names compare exactly; anything else behaves as "Release".
      {"debug", "zip", true, {"zip", true, true, false}},
      {"Signed release", "zip", false, {"zip", true, false, false}},
      {" Debug", "", false, {"lzma2", true, false, false}},
      {"", "lzma", true, {"lzma", true, true, false}},
  };
  for (const auto& c : cases) {
    // The quotes make leading spaces and empty names visible in the failure trace.
    SCOPED_TRACE(std::string("'") + c.profile + "' on '" + c.compression + "'");
    const Project original = sample(c.compression, c.signing);
    const Project before = original;
    const Project copy = apply_profile(original, c.profile);
    EXPECT_EQ(settings_of(copy), c.expected);
    // The copy records the profile name exactly as given, even one that matches no profile.
    EXPECT_EQ(copy.build_profile, c.profile);
    EXPECT_EQ(original, before);

    // Apart from the profile's own fields the copy equals the original.
    Project rest = copy;
    // Resetting the five fields the profile may change lets one whole-project comparison prove
    // nothing else moved.
    rest.build_profile = original.build_profile;
    rest.compression = original.compression;
    rest.solid_compression = original.solid_compression;
    rest.sign_enabled = original.sign_enabled;
    rest.verbose_build = original.verbose_build;
    EXPECT_EQ(rest, original);
  }
}

// Editing the copy's entries and section lines must leave the original's counts and values as they
// were.
TEST(ApplyProfile, CopyDoesNotShareEntries) {
  const Project original = sample("zip", false);
  Project copy = apply_profile(original, "Release");
  copy.files[0].source = "changed";
  copy.files.push_back(FileEntry{});
  copy.preserved_section_lines["Dirs"].push_back("more");
  EXPECT_EQ(original.files.size(), 2u);
  EXPECT_EQ(original.files[0].source, "a");
  EXPECT_EQ(original.preserved_section_lines.at("Dirs").size(), 1u);
}

// The summary reports the stored fields, so "Debug" is paired with lzma2 and signing on rather
// than with Debug's own settings.
TEST(SummarizeProfile, StoredValuesNotTheProfileEffect) {
  Project p;
  p.build_profile = "Debug";
  p.compression = "lzma2";
  p.solid_compression = true;
  p.sign_enabled = true;
  p.verbose_build = false;
  const Project before = p;
  EXPECT_EQ(summarize_profile(p), BuildProfileSummary("Debug", "lzma2", true, true, false));
  EXPECT_EQ(p, before);
}

}  // namespace
}  // namespace vellumark
