#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "model/model.h"
#include "model/project_integrity.h"
#include "model/storage.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::TempDir;
using testing::temporary_files;

// ---- Integrity record ----

TEST(ProjectIntegrity, DigestMatchesAnIndependentlyComputedValue) {
  // Canonical text and digest computed outside this program: keys sorted by code point at
  // every level, a nested "_integrity" kept, no white space, non-ASCII as itself.
  const Json data = Json::parse(R"({
    "b": "é\n\"\\\t/",
    "a": {"z": [1, true, null, {"_integrity": "kept", "y": "\u0001"}], "_integrity": {"nested": 1}},
    "_integrity": {"algorithm": "sha256", "digest": "x"},
    "Z": -3, "é": false, "ä": [], "a1": {}
  })");
  EXPECT_EQ(canonical_payload(data),
            "{\"Z\":-3,\"a\":{\"_integrity\":{\"nested\":1},\"z\":[1,true,null,{\"_integrity\":"
            "\"kept\",\"y\":\"\\u0001\"}]},\"a1\":{},\"b\":\"\xC3\xA9\\n\\\"\\\\\\t/\","
            "\"\xC3\xA4\":[],\"\xC3\xA9\":false}");
  EXPECT_EQ(calculate_digest(data),
            "65770ca4f5961b462cb36a97d826191c6b45ce48e2c968fae60f6e7ac26613b4");
}

TEST(ProjectIntegrity, DigestDependsOnContentOnly) {
  const Json data = {{"schema_version", 11}, {"app_name", "A"}, {"extra", {{"k", 1}}}};
  const std::string digest = calculate_digest(data);

  const Json reordered = {{"extra", {{"k", 1}}}, {"app_name", "A"}, {"schema_version", 11}};
  EXPECT_EQ(calculate_digest(reordered), digest);
  EXPECT_EQ(calculate_digest(attach_integrity(data)), digest);
  EXPECT_EQ(calculate_digest(Json::parse(format_json(data))), digest);

  Json changed = data;
  changed["extra"]["k"] = 2;
  EXPECT_NE(calculate_digest(changed), digest);
  changed = data;
  changed["app_name"] = "a";
  EXPECT_NE(calculate_digest(changed), digest);
}

TEST(ProjectIntegrity, AttachKeepsThePlaceOfAnExistingRecordAndLeavesTheInputAlone) {
  const Json plain = {{"a", 1}, {"b", 2}};
  const Json attached = attach_integrity(plain);
  EXPECT_EQ(plain.size(), 2u);
  EXPECT_EQ(attached.dump(),
            "{\"a\":1,\"b\":2,\"_integrity\":{\"algorithm\":\"sha256\",\"digest\":\"" +
                calculate_digest(plain) + "\"}}");

  const Json early = {{"a", 1}, {"_integrity", "old"}, {"b", 2}};
  const Json replaced = attach_integrity(early);
  EXPECT_EQ(early["_integrity"], "old");
  std::vector<std::string> keys;
  for (const auto& [key, value] : replaced.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "_integrity", "b"}));
  EXPECT_EQ(replaced["_integrity"]["digest"], calculate_digest(plain));
}

TEST(ProjectIntegrity, VerifyFollowsItsRulesInOrder) {
  const Json body = {{"app_name", "A"}};
  const std::string digest = calculate_digest(body);
  std::string upper = digest;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const std::string absent = "No integrity record is present.";
  const std::string unsupported = "The project uses an unsupported integrity algorithm.";
  const std::string changed = "The project file changed unexpectedly or may be incomplete.";
  struct Case {
    Json record;  // the value of "_integrity"; discarded when null and `present` is false
    bool present;
    bool valid;
    std::string message;
  } cases[] = {
      {nullptr, false, true, absent},
      {nullptr, true, true, absent},
      {Json::object(), true, true, absent},
      {false, true, true, absent},
      {0, true, true, absent},
      {"", true, true, absent},
      {Json::array(), true, true, absent},
      {{{"algorithm", "SHA256"}, {"digest", digest}}, true, false, unsupported},
      {{{"digest", digest}}, true, false, unsupported},
      {{{"algorithm", "sha256"}, {"digest", upper}}, true, false, changed},
      {{{"algorithm", "sha256"}}, true, false, changed},
      {{{"algorithm", "sha256"}, {"digest", 7}}, true, false, changed},
      {{{"algorithm", "sha256"}, {"digest", digest}}, true, true, "Project integrity verified."},
  };
  for (const auto& c : cases) {
    Json data = body;
    if (c.present) data["_integrity"] = c.record;
    EXPECT_EQ(verify_integrity(data), (IntegrityResult{c.valid, c.message})) << data.dump();
  }
  for (const Json& odd : {Json(true), Json("x"), Json(5), Json::array({1})}) {
    Json data = body;
    data["_integrity"] = odd;
    EXPECT_THROW(verify_integrity(data), InvalidValueError) << odd.dump();
  }
}

// ---- Project file ----

fs::path fixture(const char* name) { return fs::path(__FILE__).parent_path() / "data" / name; }

Project sample_project() {
  Project p;
  p.app_name = "Sample \xE2\x9C\x93";
  p.files.push_back(FileEntry{.source = "C:\\Dev\\bin\\*", .recursive = true});
  p.run.push_back(RunEntry{.filename = "{app}\\x.exe", .flags = "nowait"});
  p.preserved_section_lines["Dirs"] = {"Name: \"{app}\\data\""};
  p.preserved_section_lines["Abc"] = {};
  p.slices_per_disk = 3;
  return p;
}

TEST(ProjectFile, AFileWrittenByAnotherImplementationLoadsAndIsWrittenBackByteForByte) {
  const std::string original = testing::read_file(fixture("written_elsewhere.json"));
  TempDir tmp;
  testing::write_file(tmp.host() / "in.json", original);
  const Project p = Project::load(tmp.win("in.json"));
  EXPECT_EQ(p.app_name,
            "\xC3\x89"
            "crivain \xC3\x9Cn\xC3\xAF"
            "code \xE2\x9C\x93");
  EXPECT_EQ(p.app_id, "{{0F8E2A6C-1B3D-4E5F-9A7B-C2D4E6F80123}}");
  ASSERT_EQ(p.languages.size(), 2u);
  EXPECT_EQ(p.languages[1].messages_file, "compiler:Languages\\French.isl");
  EXPECT_TRUE(p.files.at(0).recursive);
  EXPECT_EQ(p.sign_retry_delay, 1500);
  std::vector<std::string> sections;
  for (const auto& [section, lines] : p.preserved_section_lines) sections.push_back(section);
  EXPECT_EQ(sections, (std::vector<std::string>{"Dirs", "CustomMessages", "Abc"}));

  p.save(tmp.win("out.json"));
  EXPECT_EQ(testing::read_file(tmp.host() / "out.json"), original);
}

TEST(ProjectFile, SavedFileHasFieldOrderAndIntegrityLastAndLoadsBackEqual) {
  TempDir tmp;
  const Project p = sample_project();
  p.save(tmp.win("sub\\project.json"));
  const std::string text = testing::read_file(tmp.host() / "sub/project.json");
  EXPECT_EQ(text.rfind("{\n  \"schema_version\": 11,\n  \"app_name\": ", 0), 0u);
  EXPECT_NE(text.find("  \"paths_relative_to_project\": false,\n  \"_integrity\": {\n"
                      "    \"algorithm\": \"sha256\",\n    \"digest\": \""),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\"\n  }\n}\n"));

  const Json read = read_json(tmp.win("sub\\project.json"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : read.items()) keys.push_back(key);
  std::vector<std::string> expected;
  for (const auto name : field_names<Project>()) expected.emplace_back(name);
  expected.push_back("_integrity");
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(verify_integrity(read).message, "Project integrity verified.");

  EXPECT_EQ(Project::load(tmp.win("sub\\project.json")), p);
}

TEST(ProjectFile, MigrationFillsKeysOlderVersionsLackedAndVersionBecomesCurrent) {
  struct Case {
    const char* file;
    std::string build_profile;
  } cases[] = {
      {R"({"app_name": "Old"})", "Release"},
      {R"({"schema_version": 1, "build_profile": "Debug"})", "Debug"},
      {R"({"schema_version": 42})", "Release"},
      {R"({"schema_version": " -7 ", "build_profile": "Debug"})", "Debug"},
      {R"({"schema_version": 3.9})", "Release"},
      {R"({"schema_version": true})", "Release"},
      {R"({"schema_version": "+99999999999999999999999"})", "Release"},
      {R"({"schema_version": 1e300})", "Release"},
  };
  for (const auto& c : cases) {
    const Project p = Project::from_dict(Json::parse(c.file));
    EXPECT_EQ(p.schema_version, 11) << c.file;
    EXPECT_EQ(p.build_profile, c.build_profile) << c.file;
    EXPECT_TRUE(p.languages.empty()) << c.file;
    EXPECT_TRUE(p.preserved_section_lines.empty()) << c.file;
  }
  for (const char* bad : {R"({"schema_version": null})", R"({"schema_version": []})",
                          R"({"schema_version": {}})", R"({"schema_version": "abc"})",
                          R"({"schema_version": "1.5"})", R"({"schema_version": ""})"}) {
    EXPECT_THROW(Project::from_dict(Json::parse(bad)), ConversionError) << bad;
  }

  TempDir tmp;
  testing::write_file(tmp.host() / "future.json", R"({"schema_version": 42, "app_name": "F"})");
  const Project future = Project::load(tmp.win("future.json"));
  future.save(tmp.win("future.json"));
  EXPECT_EQ(read_json(tmp.win("future.json"))["schema_version"], 11);
}

TEST(ProjectFile, ListsAndUnknownKeys) {
  // An absent or empty language list stays empty.
  EXPECT_TRUE(Project::from_dict(Json::parse(R"({"languages": []})")).languages.empty());

  // An entry lacking fields takes their defaults.
  const Project partial = Project::from_dict(Json::parse(R"({"files": [{"source": "a.exe"}]})"));
  EXPECT_EQ(partial.files.at(0), FileEntry{.source = "a.exe"});

  // A top-level key that is no field is dropped and gone after the next save.
  TempDir tmp;
  Json data = attach_integrity(Json{{"schema_version", 11}, {"app_name", "K"}, {"colour", "red"}});
  atomic_write_json(tmp.win("p.json"), data);
  Project::load(tmp.win("p.json")).save(tmp.win("p.json"));
  EXPECT_FALSE(read_json(tmp.win("p.json")).contains("colour"));

  // Such a key counts in the digest: changing it by hand makes the file refused.
  data["colour"] = "blue";
  atomic_write_json(tmp.win("edited.json"), data);
  EXPECT_THROW(Project::load(tmp.win("edited.json")), InvalidValueError);
}

TEST(ProjectFile, ValuesOfTheWrongTypeAreRefusedNamingTheKey) {
  struct Case {
    const char* file;
    const char* key;
  } cases[] = {
      {R"({"files": [{"source": "a", "colour": "red"}]})", "colour"},
      {R"({"files": [{"recursive": "false"}]})", "files[0].recursive"},
      {R"({"files": [{}, 1]})", "files[1]"},
      {R"({"files": {"source": "a"}})", "files"},
      {R"({"shortcuts": null})", "shortcuts"},
      {R"({"app_name": null})", "app_name"},
      {R"({"app_name": 5})", "app_name"},
      {R"({"uninstallable": 1})", "uninstallable"},
      {R"({"slices_per_disk": "2"})", "slices_per_disk"},
      {R"({"slices_per_disk": 2.5})", "slices_per_disk"},
      {R"({"slices_per_disk": 18446744073709551615})", "slices_per_disk"},
      {R"({"sign_retry_delay": 123456789012345678901234567890})", "sign_retry_delay"},
      {R"({"preserved_section_lines": []})", "preserved_section_lines"},
      {R"({"preserved_section_lines": {"Dirs": "x"}})", "preserved_section_lines.Dirs"},
      {R"({"preserved_section_lines": {"Dirs": ["x", 1]}})", "preserved_section_lines.Dirs"},
      {R"({"languages": [{"name": ["english"]}]})", "languages[0].name"},
  };
  for (const auto& c : cases) {
    try {
      Project::from_dict(Json::parse(c.file));
      ADD_FAILURE() << c.file;
    } catch (const BadArgumentError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.key + "\""), std::string::npos)
          << e.what();
    }
  }
  // The largest whole number that fits still loads.
  EXPECT_EQ(Project::from_dict(Json::parse(R"({"slices_per_disk": 9223372036854775807})"))
                .slices_per_disk,
            9223372036854775807);
}

TEST(ProjectFile, LoadFailuresGiveTheirErrorsAndWriteNothing) {
  TempDir tmp;
  const Json good = attach_integrity(Json{{"schema_version", 11}, {"app_name", "G"}});
  Json unsupported = good;
  unsupported["_integrity"]["algorithm"] = "SHA256";
  Json changed = good;
  changed["app_name"] = "H";
  Json odd_record = good;
  odd_record["_integrity"] = "sha256";

  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // empty: any message
  } cases[] = {
      {"empty.json", "", ""},
      {"latin1.json", "{\"app_name\": \"\xE9\"}", ""},
      {"list.json", "[]", tmp.win("list.json") + " does not contain a JSON object."},
      {"odd.json", odd_record.dump(), ""},
      {"unsupported.json", unsupported.dump(),
       "The project uses an unsupported integrity algorithm."},
      {"changed.json", changed.dump(),
       "The project file changed unexpectedly or may be incomplete."},
      {"version.json", R"({"schema_version": "eleven"})", ""},
      {"entry.json", R"({"files": ["a.exe"]})", ""},
      {"deep.json", std::string(20000, '[') + std::string(20000, ']'), ""},
  };
  for (const auto& c : cases) testing::write_file(tmp.host() / c.name, c.bytes);
  const auto before = std::distance(fs::directory_iterator(tmp.host()), fs::directory_iterator());
  for (const auto& c : cases) {
    try {
      Project::load(tmp.win(c.name));
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
      }
    }
  }
  EXPECT_THROW(Project::load(tmp.win("list.json")), InvalidValueError);
  EXPECT_THROW(Project::load(tmp.win("odd.json")), InvalidValueError);
  EXPECT_THROW(Project::load(tmp.win("changed.json")), InvalidValueError);
  EXPECT_THROW(Project::load(tmp.win("version.json")), ConversionError);
  EXPECT_THROW(Project::load(tmp.win("entry.json")), BadArgumentError);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.host()), fs::directory_iterator()), before);

  // Empty or absent records load unchecked.
  Json unchecked = changed;
  unchecked["_integrity"] = Json::object();
  atomic_write_json(tmp.win("unchecked.json"), unchecked);
  EXPECT_EQ(Project::load(tmp.win("unchecked.json")).app_name, "H");
  unchecked["_integrity"] = nullptr;
  atomic_write_json(tmp.win("unchecked.json"), unchecked);
  EXPECT_EQ(Project::load(tmp.win("unchecked.json")).app_name, "H");
}

TEST(ProjectFile, MissingFileLoadsAsADefaultProjectWithoutLanguages) {
  TempDir tmp;
  const Project a = Project::load(tmp.win("nothing.json"));
  const Project b = Project::load(tmp.win("nothing.json"));
  EXPECT_TRUE(a.languages.empty());
  EXPECT_NE(a.app_id, b.app_id);
  Project expected;
  expected.app_id = a.app_id;
  expected.languages.clear();
  EXPECT_EQ(a, expected);
  // A file someone chose to open is no new project: its absence is the read's error.
  try {
    Project::load(tmp.win("nothing.json"), Project::WhenMissing::Fail);
    ADD_FAILURE() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Could not read " + tmp.win("nothing.json") + ": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(tmp.host() / "nothing.json"));
}

TEST(ProjectFile, SaveBacksUpTheOldFileExceptForEmptyFilesAndAutosaves) {
  TempDir tmp;
  const Project p = sample_project();

  p.save(tmp.win("project.json"));
  EXPECT_FALSE(fs::exists(tmp.host() / "project.json.bak"));
  const std::string first = testing::read_file(tmp.host() / "project.json");
  const auto first_time = fs::last_write_time(tmp.host() / "project.json") - std::chrono::hours(1);
  fs::last_write_time(tmp.host() / "project.json", first_time);

  Project second = p;
  second.app_name = "Second";
  second.save(tmp.win("project.json"));
  EXPECT_EQ(testing::read_file(tmp.host() / "project.json.bak"), first);
  EXPECT_EQ(fs::last_write_time(tmp.host() / "project.json.bak"), first_time);
  EXPECT_EQ(Project::load(tmp.win("project.json")).app_name, "Second");

  for (const char* name : {"empty.json", "untitled.autosave.json",
                           "project-9f1c29d6cb4c3b67.autosave.json", "noext"}) {
    testing::write_file(tmp.host() / name, std::string(name) == "empty.json" ? "" : "{}");
    p.save(tmp.win(name));
    const bool backed_up = fs::exists(tmp.host() / (std::string(name) + ".bak"));
    EXPECT_EQ(backed_up, std::string(name) == "noext") << name;
  }
}

TEST(ProjectFile, AFailedBackupLeavesTheProjectFileUntouched) {
  TempDir tmp;
  testing::write_file(tmp.host() / "p.json", "old bytes");
  fs::create_directories(tmp.host() / "p.json.bak" / "in-the-way");
  EXPECT_THROW(sample_project().save(tmp.win("p.json")), OsError);
  EXPECT_EQ(testing::read_file(tmp.host() / "p.json"), "old bytes");
}

// ---- What a save keeps of the file it replaces ----

Project named(const std::string& name) {
  Project p;
  p.app_name = name;
  return p;
}

// A file's permission bits in octal digits, its owner and its group.
struct Access {
  std::string mode;
  uid_t owner;
  gid_t group;
};

std::string octal(unsigned mode) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04o", mode);
  return digits;
}

Access access_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return {octal(info.st_mode & 07777), info.st_uid, info.st_gid};
}

// Only the superuser can give a file away; another user's files are those of "nobody" then.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Saved twice, a project file keeps its permissions, owner and group, and its backup has the
// same: a plain file's backup is the replaced file itself, any other file's a copy of it.
TEST(ProjectFile, ASaveKeepsTheFilesPermissionsOwnerAndGroupAndItsBackupIsNoMoreReadable) {
  TempDir tmp;
  const bool superuser = geteuid() == 0;
  enum class Form { plain, second_name, link };
  const struct Case {
    const char* name;
    unsigned mode;
    Form form;
    bool others = false;  // owned by another user and group
  } cases[] = {
      {"private.json", 0600, Form::plain},
      {"group.json", 0640, Form::plain},
      {"others.json", 0604, Form::plain},
      {"theirs.json", 0660, Form::plain, true},
      {"named twice.json", 0600, Form::second_name},
      {"linked.json", 0640, Form::link, true},
  };
  fs::create_directories(tmp.host() / "real");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.others && !superuser) continue;
    const fs::path file = tmp.host() / (c.form == Form::link ? "real" : "") / c.name;
    named("zero").save(from_host(file));
    if (c.form == Form::second_name) fs::create_hard_link(file, tmp.host() / "other name");
    if (c.form == Form::link) fs::create_symlink(file, tmp.host() / c.name);
    fs::permissions(file, fs::perms(c.mode));
    if (c.others) {
      ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherGroup), 0);
    }
    const Access before = access_of(file);

    named("one").save(tmp.win(c.name));
    named("two").save(tmp.win(c.name));
    const fs::path backup = tmp.host() / (std::string(c.name) + ".bak");
    for (const fs::path& kept : {file, backup}) {
      const Access after = access_of(kept);
      EXPECT_EQ(after.mode, octal(c.mode)) << kept;
      EXPECT_EQ(after.owner, before.owner) << kept;
      EXPECT_EQ(after.group, before.group) << kept;
    }
    EXPECT_EQ(Project::load(tmp.win(c.name)).app_name, "two");
    EXPECT_EQ(Project::load(from_host(backup)).app_name, "one");
  }
  // A new file has the permissions of any new file.
  const mode_t mask = umask(0);
  umask(mask);
  named("new").save(tmp.win("new.json"));
  EXPECT_EQ(access_of(tmp.host() / "new.json").mode, octal(0666 & ~mask));
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
  EXPECT_TRUE(temporary_files(tmp.host() / "real").empty());
}

// An access control list as the system keeps it in "system.posix_acl_access" (or a folder's
// "system.posix_acl_default"): entries of a tag, permissions and a user, in the system's order.
std::string acl_value(std::initializer_list<std::array<unsigned, 3>> entries) {
  std::string value(sizeof(posix_acl_xattr_header), '\0');
  const posix_acl_xattr_header header{POSIX_ACL_XATTR_VERSION};
  std::memcpy(value.data(), &header, sizeof header);
  for (const auto& [tag, perm, id] : entries) {
    const posix_acl_xattr_entry entry{static_cast<__le16>(tag), static_cast<__le16>(perm), static_cast<__le32>(id)};
    value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  return value;
}

constexpr unsigned kNoId = static_cast<unsigned>(ACL_UNDEFINED_ID);

// The file's extended attribute `name`, as the system reports it; nothing when it has none.
std::optional<std::string> extra_of(const fs::path& path, const char* name) {
  char value[1024];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// A save keeps the file's access control list and its other extended attributes, on the file and
// on its backup, a second name of it or a copy: the group gains nothing of what the list's mask
// gives named users, and named users lose nothing of it. A file without a list gets none, though
// its folder hands one down to the files made in it.
TEST(ProjectFile, ASaveKeepsTheAccessControlListAndTheExtendedAttributes) {
  TempDir tmp;
  const std::string reader = acl_value({{ACL_USER_OBJ, 6, kNoId},
                                        {ACL_USER, 4, kOtherUser},
                                        {ACL_GROUP_OBJ, 0, kNoId},
                                        {ACL_MASK, 4, kNoId},
                                        {ACL_OTHER, 0, kNoId}});
  const std::string writer = acl_value({{ACL_USER_OBJ, 6, kNoId},
                                        {ACL_USER, 6, kOtherUser},
                                        {ACL_GROUP_OBJ, 0, kNoId},
                                        {ACL_MASK, 6, kNoId},
                                        {ACL_OTHER, 0, kNoId}});
  // Files made in this folder are handed a list that lets another user read and write them.
  const fs::path inheriting = tmp.host() / "inheriting";
  fs::create_directories(inheriting);
  const std::string handed_down = acl_value({{ACL_USER_OBJ, 7, kNoId},
                                             {ACL_USER, 6, kOtherUser},
                                             {ACL_GROUP_OBJ, 0, kNoId},
                                             {ACL_MASK, 6, kNoId},
                                             {ACL_OTHER, 0, kNoId}});
  if (setxattr(inheriting.c_str(), "system.posix_acl_default", handed_down.data(), handed_down.size(), 0) != 0)
    GTEST_SKIP() << "this file system keeps no access control lists";
  const struct Case {
    const char* name;
    std::optional<std::string> acl;  // none: the file has no list
    bool second_name = false;        // its backup is a copy
  } cases[] = {
      {"reader.json", reader},
      {"writer.json", writer},
      {"named twice.json", reader, true},
      {"inheriting/without a list.json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = tmp.host() / c.name;
    named("zero").save(from_host(file));
    if (c.second_name) fs::create_hard_link(file, tmp.host() / "other name");
    removexattr(file.c_str(), "system.posix_acl_access");
    fs::permissions(file, fs::perms(0600));
    if (c.acl) {
      ASSERT_EQ(setxattr(file.c_str(), "system.posix_acl_access", c.acl->data(), c.acl->size(), 0), 0);
    }
    ASSERT_EQ(setxattr(file.c_str(), "user.origin", "kept", 4, 0), 0);
    const Access before = access_of(file);
    const std::optional<std::string> acl_before = extra_of(file, "system.posix_acl_access");
    ASSERT_EQ(acl_before.has_value(), c.acl.has_value());

    named("one").save(from_host(file));
    named("two").save(from_host(file));
    for (const fs::path& kept : {file, fs::path(file.string() + ".bak")}) {
      SCOPED_TRACE(kept.filename().string());
      EXPECT_EQ(access_of(kept).mode, before.mode);
      EXPECT_EQ(extra_of(kept, "system.posix_acl_access"), acl_before);
      EXPECT_EQ(extra_of(kept, "user.origin"), "kept");
    }
    EXPECT_EQ(Project::load(from_host(file)).app_name, "two");
    EXPECT_EQ(Project::load(from_host(file) + ".bak").app_name, "one");
  }
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
  EXPECT_TRUE(temporary_files(inheriting).empty());
}

// The program follows links itself, where the system refuses to follow, in a sticky folder that
// everyone may write, a link that another user made (when it is set to). So the program refuses
// a link another user made wherever others than this user may write the folder that holds it:
// whoever made it could make a save write over any file of this user's. At the backup's name,
// which the program chose, and at the project's own. The user's own links, and links where
// nobody else may write, are followed as ever.
TEST(ProjectFile, ALinkAnotherUserMadeWhereOthersMayWriteIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  TempDir tmp;
  const fs::path victims = tmp.host() / "victims";
  fs::create_directories(victims);
  const struct Case {
    unsigned folder_mode;
    uid_t folder_owner;
    const char* link_name;  // where the link stands, beside project.json
    uid_t link_owner;
    bool to_nothing;        // it names a file that is not there
    bool followed;
  } cases[] = {
      {01777, 0, "project.json.bak", kOtherUser, false, false},  // a sticky folder everyone may write
      {01777, 0, "project.json.bak", kOtherUser, true, false},
      {0777, 0, "project.json.bak", kOtherUser, false, false},   // everyone may write, not sticky
      {0775, 0, "project.json.bak", kOtherUser, false, false},   // the group may write
      {0755, kOtherUser, "project.json.bak", kOtherUser, false, false},  // the link's maker may write
      {01777, 0, "project.json", kOtherUser, false, false},
      {01777, 0, "project.json.bak", 0, false, true},  // the user's own
      {01777, 0, "project.json.bak", 0, true, true},
      {0755, 0, "project.json.bak", kOtherUser, false, true},  // nobody else may write there
  };
  int index = 0;
  for (const auto& c : cases) {
    const std::string number = std::to_string(index++);
    SCOPED_TRACE("case " + number + ": " + octal(c.folder_mode) + " " + c.link_name);
    const fs::path folder = tmp.host() / ("folder " + number);
    const fs::path victim = victims / ("victim " + number + ".json");
    fs::create_directories(folder);
    const fs::path project = folder / "project.json";
    const fs::path link = folder / c.link_name;
    if (std::string(c.link_name) == "project.json") {
      named("victim's").save(from_host(victim));
    } else {
      named("earlier").save(from_host(project));
      if (!c.to_nothing) testing::write_file(victim, "the victim's");
    }
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
    fs::permissions(folder, fs::perms(c.folder_mode));
    const std::string victim_before = fs::exists(victim) ? testing::read_file(victim) : "";
    const std::string project_before = testing::read_file(project);

    std::string message = "saved";
    try {
      named("new").save(from_host(project));
    } catch (const OsError& e) {
      message = e.what();
    }
    if (c.followed) {
      EXPECT_EQ(message, "saved");
      EXPECT_EQ(testing::read_file(victim), project_before);  // the backup, through the user's link
      EXPECT_EQ(Project::load(from_host(project)).app_name, "new");
      continue;
    }
    const std::string what = std::string(c.link_name) == "project.json" ? "Could not write " : "Could not keep a backup of ";
    EXPECT_EQ(message, what + from_host(project) + ": " + from_host(link) +
                           " is a link made by another user in a folder others may write, which this program "
                           "does not follow.");
    EXPECT_EQ(fs::exists(victim), !c.to_nothing);
    if (!c.to_nothing) {
      EXPECT_EQ(testing::read_file(victim), victim_before);
    }
    EXPECT_EQ(testing::read_file(project), project_before);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(temporary_files(folder).empty());
  }
}

// A file that may not be written is not replaced: the user is told why, and neither the file nor
// its backup changes.
TEST(ProjectFile, AFileThatMayNotBeWrittenIsRefusedAndNothingIsWritten) {
  TempDir tmp;
  const bool superuser = geteuid() == 0;
  // Another user may reach the folder and write into it, not into the superuser's file.
  fs::permissions(tmp.host(), fs::perms(0777));
  const struct Case {
    const char* name;
    unsigned mode;
    bool as_other_user;
    std::string reason;
  } cases[] = {
      {"read-only.json", 0444, false, "the file is read-only, so nothing was written."},
      {"owner only.json", 0600, true, "Permission denied"},
      {"readable.json", 0644, true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_other_user && !superuser) continue;
    const fs::path file = tmp.host() / c.name;
    const fs::path backup = tmp.host() / (std::string(c.name) + ".bak");
    named("kept").save(tmp.win(c.name));
    testing::write_file(backup, "earlier backup");
    const std::string bytes = testing::read_file(file);
    fs::permissions(file, fs::perms(c.mode));

    const std::string message = testing::failure_in_child([&] {
      if (c.as_other_user && (setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0))
        throw std::runtime_error("could not become another user");
      named("new").save(tmp.win(c.name));
    });
    EXPECT_EQ(message, "Could not write " + tmp.win(c.name) + ": " + c.reason);
    EXPECT_EQ(testing::read_file(file), bytes);
    EXPECT_EQ(testing::read_file(backup), "earlier backup");
    EXPECT_EQ(access_of(file).mode, octal(c.mode));
  }
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

// A save through a symbolic link writes the file it names, the link stays as it was, and the
// backup stands beside the link, as the user named the project.
TEST(ProjectFile, SavingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "real");
  const struct Case {
    const char* link;
    std::string names;  // what the link holds
    const char* file;   // the file it comes to, below the folder
    bool exists;
  } cases[] = {
      {"absolute.json", (tmp.host() / "real" / "absolute.json").string(), "real/absolute.json", true},
      {"relative.json", "real/relative.json", "real/relative.json", true},
      {"chain.json", "step.json", "real/chain.json", true},  // step.json names the file
      {"to nothing.json", "real/made.json", "real/made.json", false},
  };
  fs::create_symlink("real/chain.json", tmp.host() / "step.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    if (c.exists) named("before").save(from_host(tmp.host() / c.file));
    fs::create_symlink(c.names, tmp.host() / c.link);

    named("after").save(tmp.win(c.link));
    EXPECT_TRUE(fs::is_symlink(tmp.host() / c.link));
    EXPECT_EQ(fs::read_symlink(tmp.host() / c.link), c.names);
    EXPECT_EQ(Project::load(from_host(tmp.host() / c.file)).app_name, "after");
    const fs::path backup = tmp.host() / (std::string(c.link) + ".bak");
    EXPECT_EQ(fs::exists(backup), c.exists);
    if (c.exists) {
      EXPECT_EQ(Project::load(from_host(backup)).app_name, "before");
    }
  }
  EXPECT_TRUE(fs::is_symlink(tmp.host() / "step.json"));

  // Any other file the program writes, its settings among them, is written through a link alike.
  fs::create_symlink("real/settings.json", tmp.host() / "settings.json");
  atomic_write_json(tmp.win("settings.json"), Json{{"mode", "Advanced"}});
  EXPECT_TRUE(fs::is_symlink(tmp.host() / "settings.json"));
  EXPECT_EQ(read_json(from_host(tmp.host() / "real" / "settings.json")), (Json{{"mode", "Advanced"}}));
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
  EXPECT_TRUE(temporary_files(tmp.host() / "real").empty());
}

// A link is followed only to a file: one to a named pipe (or a device) leaves it alone, whether
// the project or its backup stands there, and nothing is written.
TEST(ProjectFile, ALinkToWhatIsNoFileIsNotSavedInto) {
  TempDir tmp;
  ASSERT_EQ(mkfifo((tmp.host() / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", tmp.host() / "to a pipe.json");
  named("kept").save(tmp.win("project.json"));
  fs::create_symlink("pipe", tmp.host() / "project.json.bak");
  const std::string bytes = testing::read_file(tmp.host() / "project.json");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {tmp.win("to a pipe.json"),
       "Could not write " + tmp.win("to a pipe.json") + ": it is a named pipe, not a file."},
      {tmp.win("project.json"),
       "Could not keep a backup of " + tmp.win("project.json") + ": its backup is a named pipe, not a file."},
  };
  for (const auto& c : cases) {
    try {
      named("new").save(c.path);
      ADD_FAILURE() << c.path;
    } catch (const OsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_TRUE(fs::is_fifo(tmp.host() / "pipe"));
  EXPECT_EQ(testing::read_file(tmp.host() / "project.json"), bytes);
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

// Every name the file system takes (255 bytes here) is saved again and again, and keeps a
// backup of its own, named by its own name as far as that fits.
TEST(ProjectFile, AnyNameTheFileSystemTakesIsSavedAgainAndKeepsABackupOfItsOwn) {
  TempDir tmp;
  const auto repeated = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::vector<std::string> names = {
      std::string(229, 'n') + ".json",                    // 234 bytes
      std::string(230, 'n') + ".json",                    // 235
      std::string(246, 'n') + ".json",                    // 251: the longest with a ".bak" of its own
      std::string(247, 'n') + ".json",                    // 252
      std::string(250, 'n') + ".json",                    // 255
      std::string(249, 'n') + "m.json",                   // 255, alike but for its last letter
      repeated("\xC3\xA9", 125) + ".json",                // 255: "é" is two bytes
      repeated("\xE6\xBC\xA2", 83) + ".json",             // 254: "漢" is three
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string path = tmp.win(names[i]);
    SCOPED_TRACE(std::to_string(names[i].size()) + " bytes: " + names[i]);
    for (const char* version : {" zero", " one", " two"}) named(std::to_string(i) + version).save(path);
    const std::string backup = backup_path(path);
    const std::string backup_name = WinPath::parse(backup).name();
    EXPECT_LE(backup_name.size(), 255u);
    EXPECT_TRUE(is_valid_utf8(backup_name));
    if (names[i].size() <= 251) {
      EXPECT_EQ(backup, path + ".bak");
    }
    EXPECT_EQ(Project::load(path).app_name, std::to_string(i) + " two");
    EXPECT_EQ(Project::load(backup).app_name, std::to_string(i) + " one");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.host()), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(2 * names.size()));
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

// Whatever a damaged or hand-edited file holds, loading it ends in a project or in one of the
// program's own errors, never in a library's exception or a crash.
TEST(ProjectFile, DamagedFilesFailWithTheProgramsOwnErrors) {
  Json body = Json::parse(testing::read_file(fixture("written_elsewhere.json")));
  body.erase("_integrity");  // so that the damage reaches the conversion, not only the digest
  const std::string text = format_json(body);
  const std::string alphabet = "{}[]\",:0123456789tfn \\-e.\x80\xC3";
  TempDir tmp;
  std::mt19937 random(2026);
  for (int round = 0; round < 400; ++round) {
    std::string damaged = text;
    for (int k = 0; k < 3 && !damaged.empty(); ++k) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0:
          damaged[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          damaged.erase(at, random() % 20);
          break;
        default:
          damaged.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
      }
    }
    testing::write_file(tmp.host() / "damaged.json", damaged);
    try {
      Project::load(tmp.win("damaged.json"));
    } catch (const Error&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": " << e.what();
    }
  }
}

// Projects that differ in name and in every file entry, "Version 0", "Version 1", ...
std::vector<Project> numbered_versions(std::size_t count, int entries) {
  std::vector<Project> versions(count);
  for (std::size_t v = 0; v < count; ++v) {
    versions[v].app_name = "Version " + std::to_string(v);
    for (int i = 0; i < entries; ++i)
      versions[v].files.push_back(FileEntry{.source = "C:\\Dev\\file-" + std::to_string(i) + "-" +
                                                      std::to_string(v) + ".dll"});
  }
  return versions;
}

// Loads the file, which must be whole: one of the versions.
void expect_one_of(const std::vector<Project>& versions, const std::string& path, const std::string& when) {
  try {
    const Project loaded = Project::load(path);
    EXPECT_NE(std::find(versions.begin(), versions.end(), loaded), versions.end())
        << when << ": " << path << " holds " << loaded.app_name;
  } catch (const Error& e) {
    ADD_FAILURE() << when << ": " << e.what();
  }
}

// Writers saving one project over and over, each a process of its own, as two program windows
// are; none outlives the test. The project starts as the first version saved twice, so that its
// backup exists.
class Writers {
 public:
  explicit Writers(const std::vector<Project>& versions, std::string path)
      : versions_(versions), path_(std::move(path)) {
    versions_[0].save(path_);
    versions_[0].save(path_);
  }
  ~Writers() {
    for (pid_t writer : started_) {
      if (writer <= 0) continue;
      kill(writer, SIGKILL);
      waitpid(writer, nullptr, 0);
    }
  }
  // Starts writer `slot`, which saves `saves` times (for ever when 0), each save of the next
  // version but the first, and reports a failed save's message on its error output.
  void start(std::size_t slot, int saves = 0) {
    if (started_.size() <= slot) started_.resize(slot + 1, 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      int failed = 0;
      for (int i = 0; saves == 0 || i < saves; ++i) {
        try {
          versions_[1 + (i + slot) % (versions_.size() - 1)].save(path_);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "save %d of writer %zu: %s\n", i, slot, e.what());
          ++failed;
        }
      }
      _exit(failed == 0 ? 0 : 1);
    }
    started_[slot] = writer;
  }
  // True while writer `slot` runs; its status once it stopped.
  bool running(std::size_t slot, int& status) {
    const pid_t done = waitpid(started_[slot], &status, WNOHANG);
    if (done == 0) return true;
    started_[slot] = 0;
    return false;
  }
  int kill_one(std::size_t slot) {
    kill(started_[slot], SIGKILL);
    int status = 0;
    waitpid(started_[slot], &status, 0);
    started_[slot] = 0;
    return status;
  }
  // Holds writer `slot` where it is, for a look at the files that no save changes meanwhile, and
  // lets it go on.
  void hold(std::size_t slot) {
    kill(started_[slot], SIGSTOP);
    int status = 0;
    waitpid(started_[slot], &status, WUNTRACED);
  }
  void go_on(std::size_t slot) { kill(started_[slot], SIGCONT); }

 private:
  const std::vector<Project>& versions_;
  std::string path_;
  std::vector<pid_t> started_;
};

// Two saves of one project at once, many times over, while it is read: every save succeeds,
// every read of the project and of its backup finds a whole version, and no temporary file of
// either stays behind (a backup's included, whose two writers made second names of the same
// file: the rename of one name onto another of the same file changes nothing).
TEST(ProjectFile, TwoWritersSavingOneProjectAtOnceLeaveEveryFileWholeAndNothingBehind) {
  TempDir tmp;
  const std::string path = tmp.win("shared.json");
  const std::vector<Project> versions = numbered_versions(4, 200);
  Writers writers(versions, path);
  constexpr int kSaves = 1500;
  writers.start(0, kSaves);
  writers.start(1, kSaves);
  int reads = 0;
  for (std::vector<bool> done(2, false); !(done[0] && done[1]); ++reads) {
    for (std::size_t slot = 0; slot < 2; ++slot) {
      int status = 0;
      if (!done[slot] && !writers.running(slot, status)) {
        done[slot] = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << slot << " failed";
      }
    }
    expect_one_of(versions, path, "read " + std::to_string(reads));
    expect_one_of(versions, path + ".bak", "read " + std::to_string(reads));
  }
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{});
  versions[3].save(path);
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{});
  EXPECT_EQ(Project::load(path), versions[3]);
  expect_one_of(versions, path + ".bak", "after the last save");
}

// Writers that are killed at any moment of a save, and started again, never leave a project
// file or a backup that fails to load, nor a backup that is the project file itself under a
// second name (which would leave one version where there were two); what they leave of their
// temporary files the next save removes (but never a file of someone else's named like one).
TEST(ProjectFile, KilledAndRestartedWritersLeaveWholeFilesAndTheNextSaveClearsUp) {
  TempDir tmp;
  const std::string path = tmp.win("crash.json");
  const std::vector<Project> versions = numbered_versions(3, 3000);
  Writers writers(versions, path);
  writers.start(0);
  writers.start(1);

  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    // A random moment of a write is the point: nothing marks one.
    usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(random));
    const std::size_t slot = random() % 2;
    const int status = writers.kill_one(slot);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the saving writer stopped by itself";
    expect_one_of(versions, path, "round " + std::to_string(round));
    expect_one_of(versions, path + ".bak", "round " + std::to_string(round));
    // The two files as they are at one moment: the other writer may be anywhere in a save.
    writers.hold(1 - slot);
    EXPECT_FALSE(fs::equivalent(tmp.host() / "crash.json", tmp.host() / "crash.json.bak")) << "round " << round;
    writers.go_on(1 - slot);
    writers.start(slot);
  }
  for (std::size_t slot = 0; slot < 2; ++slot) EXPECT_TRUE(WIFSIGNALED(writers.kill_one(slot)));

  // What a writer killed between the backup's second name and its rename leaves, for certain,
  // beside a user's file named like a temporary file.
  fs::create_hard_link(tmp.host() / "crash.json", tmp.host() / "crash.json.bak.0123456789abcdef.tmp");
  testing::write_file(tmp.host() / "notes.txt.0123456789abcdef.tmp", "theirs");
  versions[0].save(path);
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{"notes.txt.0123456789abcdef.tmp"});
  EXPECT_EQ(testing::read_file(tmp.host() / "notes.txt.0123456789abcdef.tmp"), "theirs");
  EXPECT_EQ(Project::load(path), versions[0]);
  expect_one_of(versions, path + ".bak", "after the last save");
}

}  // namespace
}  // namespace vellumark
