/*
 * Tests for the Project record and its entry types: how new projects are made, the field table,
 * access to fields by name, copying, the insertion-ordered LinesMapping and the templates. The
 * field table drives generic access. fields() lists a descriptor with a name and kind for each
 * field, visit_field hands one field's value to a generic callback, and get_field and set_field go
 * through the FieldValue variant by name, throwing when the name is unknown or the value does not
 * fit.
 */
#include "model/model.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/errors.h"

namespace vellumark {
namespace {

// Accepts only an upper-case UUID wrapped in doubled braces: 40 characters in all, hyphens at 8,
// 13, 18 and 23, hex digits elsewhere, a 4 at index 14, and one of 8, 9, A or B at index 19.
bool is_app_id(const std::string& id) {
  if (id.size() != 40 || id.substr(0, 2) != "{{" || id.substr(38) != "}}") return false;
  const std::string uuid = id.substr(2, 36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return uuid[14] == '4' && std::string("89AB").find(uuid[19]) != std::string::npos;
}

// Fifty projects give fifty distinct ids, so the id is made anew for each construction rather than
// shared as one default.
TEST(ProjectRecord, EachNewProjectGetsItsOwnUpperCaseVersion4AppId) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    Project p;
    EXPECT_TRUE(is_app_id(p.app_id)) << p.app_id;
    seen.insert(p.app_id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// The single language must equal a default LanguageEntry. The loop counts empty lists among the
// entry-list fields other than languages. The requires clause lets the lambda compile for field
// types without empty(), and strings are left out because they have empty() too.
TEST(ProjectRecord, NewProjectHasOneDefaultLanguageAndEmptyLists) {
  Project p;
  ASSERT_EQ(p.languages.size(), 1u);
  EXPECT_EQ(p.languages[0].name, "english");
  EXPECT_EQ(p.languages[0].messages_file, "compiler:Default.isl");
  EXPECT_EQ(p.languages[0], LanguageEntry{});
  int empty_lists = 0;
  for (const auto& f : Project::fields()) {
    if (f.kind != FieldKind::EntryList || f.name == "languages") continue;
    visit_field(p, f, [&](const auto& v) {
      using T = std::decay_t<decltype(v)>;
      if constexpr (requires { v.empty(); } && !std::is_same_v<T, std::string>)
        if (v.empty()) ++empty_lists;
    });
  }
  // There are eleven entry lists and languages is skipped, which leaves ten, so every other list
  // must start empty.
  EXPECT_EQ(empty_lists, 10);
  EXPECT_TRUE(p.preserved_section_lines.empty());
}

// The first four and last three names pin the file order. The kind counts 11 + 1 + 4 + 14 + 40 add
// up to all 70 fields.
TEST(ProjectRecord, FieldTableHasSeventyFieldsInFileOrderWithKinds) {
  const auto names = field_names<Project>();
  ASSERT_EQ(names.size(), 70u);
  EXPECT_EQ(names[0], "schema_version");
  EXPECT_EQ(names[1], "app_name");
  EXPECT_EQ(names[2], "app_version");
  EXPECT_EQ(names[3], "app_id");
  EXPECT_EQ(names[67], "preserved_section_lines");
  EXPECT_EQ(names[68], "project_notes");
  EXPECT_EQ(names[69], "paths_relative_to_project");
  std::map<FieldKind, int> kinds;
  for (const auto& f : Project::fields()) ++kinds[f.kind];
  EXPECT_EQ(kinds[FieldKind::EntryList], 11);
  EXPECT_EQ(kinds[FieldKind::LinesMapping], 1);
  EXPECT_EQ(kinds[FieldKind::WholeNumber], 4);
  EXPECT_EQ(kinds[FieldKind::Boolean], 14);
  EXPECT_EQ(kinds[FieldKind::Text], 40);

  EXPECT_EQ(field_names<FileEntry>(),
            (std::vector<std::string_view>{"source", "destination", "flags", "tasks", "components",
                                           "check", "recursive", "sign_mode"}));
  // find_field returns a descriptor that can be dereferenced for its kind.
  EXPECT_EQ(find_field<FileEntry>("recursive")->kind, FieldKind::Boolean);
  EXPECT_EQ(field_names<DeleteEntry>(), (std::vector<std::string_view>{"entry_type", "name"}));
  EXPECT_EQ(TaskEntry::fields().size(), 7u);
  EXPECT_EQ(NameDescriptionEntry::fields().size(), 6u);
  EXPECT_EQ(LanguageEntry::fields().size(), 7u);
}

// A FileEntry's destination defaults to {app}. An unknown name throws MissingKeyError, a value of
// the wrong alternative throws BadArgumentError, and an entry list such as files cannot be read
// through get_field.
TEST(ProjectRecord, FieldsAreReadAndWrittenByName) {
  FileEntry e;
  EXPECT_EQ(std::get<std::string>(get_field(e, "destination")), "{app}");
  set_field(e, "recursive", FieldValue{true});
  set_field(e, "source", FieldValue{std::string("bin\\*")});
  // Only the two fields that were set differ from a default FileEntry.
  EXPECT_EQ(e, (FileEntry{.source = "bin\\*", .recursive = true}));

  Project p;
  set_field(p, "slices_per_disk", FieldValue{std::int64_t{3}});
  EXPECT_EQ(p.slices_per_disk, 3);

  EXPECT_THROW(get_field(e, "colour"), MissingKeyError);
  EXPECT_THROW(set_field(e, "recursive", FieldValue{std::string("true")}), BadArgumentError);
  EXPECT_THROW(get_field(p, "files"), BadArgumentError);
}

// Two projects from one template share no list, and a copy is deep: changing c's entry or lines
// leaves a as it was, and then a and c compare unequal.
TEST(ProjectRecord, CopiesAreDeepAndListsAreNeverShared) {
  Project a = Project::from_template("Portable app");
  Project b = Project::from_template("Portable app");
  a.files.push_back(FileEntry{.source = "app.exe"});
  // operator[] creates the "Dirs" key when it is missing.
  a.preserved_section_lines["Dirs"].push_back("Name: \"{app}\\data\"");
  EXPECT_TRUE(b.files.empty());
  EXPECT_TRUE(b.preserved_section_lines.empty());

  Project c = a;
  c.files[0].source = "other.exe";
  c.preserved_section_lines["Dirs"].clear();
  EXPECT_EQ(a.files[0].source, "app.exe");
  EXPECT_EQ(a.preserved_section_lines.at("Dirs").size(), 1u);
  EXPECT_NE(a, c);
}

// operator[] adds a missing key at the end, while set replaces a key's lines without moving the
// key, so Zeta stays first. Equality ignores key order but not the lines. erase reports whether
// the key was there, and at throws MissingKeyError for a missing key.
TEST(ProjectRecord, LinesMappingKeepsInsertionOrderAndComparesAsMapping) {
  LinesMapping m;
  m["Zeta"].push_back("z");
  m["Alpha"].push_back("a");
  m.set("Zeta", {"z2"});
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_EQ(m.at("Zeta"), std::vector<std::string>{"z2"});

  LinesMapping other;
  other["Alpha"] = {"a"};
  other["Zeta"] = {"z2"};
  EXPECT_EQ(m, other);
  other["Alpha"].push_back("b");
  EXPECT_NE(m, other);
  EXPECT_TRUE(m.erase("Zeta"));
  EXPECT_FALSE(m.erase("Zeta"));
  EXPECT_THROW(m.at("Zeta"), MissingKeyError);
}

// The app id is copied from a fresh default project because every project gets its own. The
// standard and 64-bit presets, an empty name and the lower-case "portable app" all give a plain
// default project.
TEST(ProjectTemplates, PresetsChangeOnlyTheirFields) {
  auto same_as_default = [](Project p) {
    Project d;
    p.app_id = d.app_id;
    return p == d;
  };
  for (const char* name : {"Standard desktop app", "", "portable app", "64-bit desktop app"})
    EXPECT_TRUE(same_as_default(Project::from_template(name))) << name;

  const Project mixed = Project::from_template("Mixed 32 and 64-bit app");
  EXPECT_EQ(mixed.architectures_allowed, "x86compatible x64compatible");
  EXPECT_EQ(mixed.architectures_install_mode, "");

  const Project portable = Project::from_template("Portable app");
  EXPECT_FALSE(portable.create_desktop_shortcut);
  EXPECT_EQ(portable.privileges, "lowest");
  EXPECT_EQ(portable.default_dir, "{localappdata}\\Programs\\My Application");
  EXPECT_EQ(portable.languages.size(), 1u);

  const Project per_user = Project::from_template("Per-user desktop app");
  EXPECT_EQ(per_user.privileges, "lowest");
  EXPECT_TRUE(per_user.create_desktop_shortcut);
  // Each from_template call makes a new id, even for the same template.
  EXPECT_NE(Project::from_template("Portable app").app_id, portable.app_id);
}

}  // namespace
}  // namespace vellumark
