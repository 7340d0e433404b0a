// The project file, byte for byte: the bytes a save writes and what a load makes of a file are
// pinned by SHA-256 values taken from an earlier implementation, on the large benchmark project
// and on texts that stress the JSON writer and reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "model/model.h"
#include "model/project_integrity.h"
#include "model/storage.h"
#include "support/large_inputs.h"
#include "support/pinned.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

using Json = nlohmann::ordered_json;
using testing::fingerprint;
using testing::outcome;
using testing::TempDir;

// Every JSON string escape, line breaks of every kind, NUL, DEL, a character outside the BMP,
// and keys whose sorted order differs from their order in the file.
Project tricky_project() {
  // Holds the bytes the writer must escape (quote, backslash, control bytes, DEL) and multi-byte
  // characters of two, three and four bytes. The NUL is appended separately because a C string
  // literal would end there.
  const std::string odd = std::string(
                              "Caf\xC3\xA9 \"q\" back\\slash /slash\ttab\r\nCRLF\rCR\x01\x1f\x7f"
                              " \xC2\x85 \xE2\x80\xA8 \xF0\x9F\x98\x80 nul:") +
                          '\0' + "\b\f";
  Project p;
  // A fixed id keeps the saved bytes, and so the pinned hash, the same from run to run.
  p.app_id = "{{00000000-0000-4000-8000-000000000000}}";
  // Loading replaces this version with the current one, which is what as_loaded reproduces.
  p.schema_version = 42;
  p.app_name = odd;
  p.publisher = "\xC3\x85ngstr\xC3\xB6m";
  // The int64 extremes and a negative count check that whole numbers are written exactly.
  p.sign_retry_count = INT64_MIN;
  p.sign_retry_delay = INT64_MAX;
  p.slices_per_disk = -1;
  p.uninstallable = false;
  p.files.push_back(FileEntry{.source = odd, .recursive = true});
  // Empty texts where FileEntry has non-empty defaults, so empty must be written out rather than
  // left as the default.
  p.files.push_back(FileEntry{.source = "", .destination = "", .flags = "", .sign_mode = ""});
  p.shortcuts.push_back(ShortcutEntry{.name = "\xE2\x80\xA8", .parameters = "/a \"b\""});
  p.registry.push_back(RegistryEntry{.value_data = "\\\\server\\share"});
  p.run.push_back(RunEntry{.filename = "x\n"});
  p.install_delete.push_back(DeleteEntry{});
  p.types.push_back(NameDescriptionEntry{.name = "t"});
  p.tasks.push_back(TaskEntry{.name = "\xC3\xA9",
                              .flags = "a\xC2\xA0"
                                       "b"});
  // The keys are inserted out of sorted order and include an empty key, a key with a trailing
  // space and a non-ASCII key. The lines include an empty one and one holding a line break.
  p.preserved_section_lines["Zeta"] = {"z"};
  p.preserved_section_lines["alpha"] = {"", "a\nb", odd};
  // A key with no lines must still be saved and loaded.
  p.preserved_section_lines["\xC3\xA9t\xC3\xA9"] = {};
  p.preserved_section_lines["_x"] = {"\xEF\xBF\xBF"};
  p.preserved_section_lines[""] = {"empty key"};
  p.preserved_section_lines["Files "] = {"; kept"};
  p.code_section = "begin\r\n  x := '\xE2\x80\xA8';\r\nend.";
  // Built with a length because a literal of three NULs would read as empty.
  p.project_notes = std::string(3, '\0');
  return p;
}

// What a saved file looks like once loaded: the schema version is the current one.
Project as_loaded(Project p) {
  p.schema_version = PROJECT_SCHEMA_VERSION;
  return p;
}

// Saves each project, compares a hash of the written bytes with the pinned value, then checks that
// loading gives the project back. On a mismatch, the first 4000 bytes are shown to help find what
// changed.
TEST(ProjectFilePinned, SavedBytesOfTheLargeAndTheTrickyProject) {
  const struct {
    const char* name;
    Project project;
    const char* sha256;
  } cases[] = {
      {"large", testing::large_project(),
       "88294b3e66f142904be9e4b98976a3e227721038523b309d6820ba36b7cdd249"},
      {"tricky", tricky_project(),
       "0e46556043827cb18661ca9a5fbaf37a3f9c88d047ef3a94a0f729a583d2ec5c"},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.win(std::string(c.name) + ".json");
    c.project.save(path);
    const std::string bytes = testing::read_file(tmp.host() / (std::string(c.name) + ".json"));
    EXPECT_EQ(fingerprint(bytes), c.sha256) << bytes.substr(0, 4000);
    EXPECT_EQ(Project::load(path), as_loaded(c.project));
  }
}

TEST(ProjectFilePinned, DigestOfATrickyDocument) {
  // Arbitrary JSON as a hand-edited file may hold it: nested objects whose keys sort
  // differently, the escapes, numbers of every kind the writer keeps exact, and a nested
  // "_integrity" that counts.
  const Json data = Json::parse(R"({
    "z": {"b": [true, false, null, -1, 18446744073709551615, -9223372036854775808],
          "a": {"\u00e9": "\u2028", "e": "\u0000\u001f\u007f", "_integrity": 1}},
    "_integrity": {"algorithm": "sha256", "digest": ""},
    "Z": "\ud83d\ude00", "": [], "a": {}, "a\u0000": "nul key", "slash": "/\\\""
  })");
  // The canonical text drops the top-level _integrity but keeps the nested one. It sorts keys
  // bytewise at every depth, so "Z" comes before "a" and the two-byte key comes last, and it has
  // no spaces. It escapes only what JSON requires, so DEL and U+2028 stay raw UTF-8.
  EXPECT_EQ(
      canonical_payload(data),
      "{\"\":[],\"Z\":\"\xF0\x9F\x98\x80\",\"a\":{},\"a\\u0000\":\"nul "
      "key\",\"slash\":\"/"
      "\\\\\\\"\",\"z\":{\"a\":{\"_integrity\":1,\"e\":\"\\u0000\\u001f\x7F\",\"\xC3\xA9\":"
      "\"\xE2\x80\xA8\"},\"b\":[true,false,null,-1,18446744073709551615,-9223372036854775808]}}");
  // The digest is taken over the canonical text above and pinned as lowercase hex.
  EXPECT_EQ(calculate_digest(data),
            "dad436ac02ad1599342bcd6bfb8bfa00c5d16edffcb63dfd34557c7e74f5e7e2");
}

// The save fails as before, and leaves the project file and its backup as they were: a backup is
// put in its place only once the file holds its new content.
TEST(ProjectFilePinned, SavingTextThatIsNotUtf8FailsAsBeforeAndLeavesTheFileAndItsBackup) {
  TempDir tmp;
  const std::string path = tmp.win("p.json");
  Project first;
  first.app_id = "{{00000000-0000-4000-8000-000000000000}}";
  Project earlier = first;
  earlier.app_name = "Earlier";
  // Saving twice leaves both p.json and p.json.bak in place, so the test can check that neither
  // changes.
  earlier.save(path);
  first.save(path);
  const std::string before = testing::read_file(tmp.host() / "p.json");
  const std::string backup = testing::read_file(tmp.host() / "p.json.bak");

  // type_error 316 is what nlohmann's strict dump raises on bytes that are not UTF-8. The save
  // wraps that error in a ConversionError.
  const std::string prefix =
      "throws ConversionError: Could not write the canonical JSON text: "
      "[json.exception.type_error.316] ";
  // Bad bytes in a top-level text, in an entry, in a lines key and in a later line. Each must fail
  // before anything is written.
  const struct {
    void (*spoil)(Project&);
    std::string expected;
  } cases[] = {
      {[](Project& p) { p.app_name = "a\xFF"; }, prefix + "invalid UTF-8 byte at index 1: 0xFF"},
      {[](Project& p) { p.files.push_back(FileEntry{.tasks = "\xC3"}); },
       prefix + "incomplete UTF-8 string; last byte: 0xC3"},
      {[](Project& p) { p.preserved_section_lines["\xED\xA0\x80"] = {"x"}; },
       prefix + "invalid UTF-8 byte at index 1: 0xA0"},
      {[](Project& p) {
         // The first line is valid, so the failure comes partway through a list.
         p.preserved_section_lines["Dirs"] = {"ok", "\xC0\xAF"};
       },
       prefix + "invalid UTF-8 byte at index 0: 0xC0"},
  };
  for (const auto& c : cases) {
    Project bad = first;
    c.spoil(bad);
    EXPECT_EQ(outcome([&] {
                bad.save(path);
                return std::string("saved");
              }),
              c.expected);
    // Both files must be byte for byte as they were before the failed save.
    EXPECT_EQ(testing::read_file(tmp.host() / "p.json"), before);
    EXPECT_EQ(testing::read_file(tmp.host() / "p.json.bak"), backup);
  }
}

// What loading a file gives: the fingerprint of the loaded project's file layout, or the error
// with the temporary folder's name left out.
std::string load_outcome(const TempDir& tmp, const std::string& bytes) {
  // Any 40-character id other than the fixed zero one is replaced by "new", so a file that loads
  // with a differing id still has a repeatable fingerprint.
  testing::write_file(tmp.host() / "in.json", bytes);
  std::string text = outcome([&] {
    Project p = Project::load(tmp.win("in.json"));
    if (p.app_id.size() == 40 && p.app_id != "{{00000000-0000-4000-8000-000000000000}}")
      p.app_id = "new";
    return fingerprint(format_json(p.to_dict()));
  });
  // Replaces every occurrence of the temporary folder's Windows path with <dir>, so the expected
  // messages do not depend on where TempDir was made.
  for (std::size_t at; (at = text.find(tmp.win())) != std::string::npos;)
    text.replace(at, tmp.win().size(), "<dir>");
  return text;
}

// depth opening brackets, then inner, then depth closing ones: nested(2, "1") gives [[1]].
std::string nested(int depth, const std::string& inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Repeated keys, unknown keys and key order must not break a load. A schema version given as a
// fraction, as true or as too large a number loads to the same project, while letters or null
// throw. An empty integrity object loads, but a wrong algorithm name or a wrong digest throws.
TEST(ProjectFilePinned, WhatLoadingMakesOfHandWrittenFiles) {
  // The fixed id that load_outcome keeps, so these cases pin the id as well.
  const std::string id = R"("app_id": "{{00000000-0000-4000-8000-000000000000}}")";
  // With the outer object as one level, 513 levels load while the innermost list is empty but
  // throw with a value inside. At 600 levels, whichever of the depth error and a syntax error
  // comes first in the text is the one reported. Brackets inside a string do not count as nesting.
  const struct {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"odd order, unknown and repeated keys, every escape",
       R"({"tasks": [{"name": "t\u00e9", "flags": "a\u2028b"}], "zeta": 1, "app_name": "first",)"
       R"( "app_name": "Caf\u00e9 \ud83d\ude00 \/ \u0000 \b\f\n\r\t", )" +
           id +
           R"(, "schema_version": 11, "preserved_section_lines": {"Z": ["1"], "\u00e9": [],)"
           R"( "a": ["x\r\ny"], "Z": ["2"]}, "files": [{"source": "s", "recursive": true,)"
           R"( "source": "t"}], "slices_per_disk": -4, "uninstallable": false})",
       "6b629fb455aa04ba808803bb0503bb268266a47296fea0afa8f7ca905d94b819"},
      {"nothing but an empty object", "{}",
       "86019142f5c67e903eb9111edbf932a699704a7f66a7434c3dc8ad77362301ae"},
      {"old version without later keys",
       "{" + id + R"(, "schema_version": " +3 ", "build_profile": "Debug", "verbose_build": true})",
       "2675a472dfdc063a1a9df5f76c3ad7cbd084ce987e5d0f16ea37f3d349abcf05"},
      {"version as a fraction", "{" + id + R"(, "schema_version": 2.7})",
       "fcd0fba5ec737dab0b8f9da0a9f980c3ccce45c9ed72665d6bf71953333dc137"},
      {"version as true", "{" + id + R"(, "schema_version": true})",
       "fcd0fba5ec737dab0b8f9da0a9f980c3ccce45c9ed72665d6bf71953333dc137"},
      {"version far too large", "{" + id + R"(, "schema_version": 18446744073709551615})",
       "fcd0fba5ec737dab0b8f9da0a9f980c3ccce45c9ed72665d6bf71953333dc137"},
      {"version as letters", R"({"schema_version": "abc"})",
       "throws ConversionError: The schema version \"abc\" is not a whole number."},
      {"version as null", R"({"schema_version": null})",
       "throws ConversionError: The schema version null is not a whole number."},
      {"not UTF-8", "{\"app_name\": \"a\xFF\"}",
       "throws ConversionError: <dir>\\in.json is not valid UTF-8 text."},
      {"byte-order mark", "\xEF\xBB\xBF{}",
       "throws ConversionError: <dir>\\in.json is not valid JSON: it starts with a byte-order "
       "mark."},
      {"a list", "[]", "throws InvalidValueError: <dir>\\in.json does not contain a JSON object."},
      {"empty", "",
       "throws ConversionError: <dir>\\in.json is not valid JSON: [json.exception.parse_error.101] "
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"syntax error", R"({"app_name": tru})",
       "throws ConversionError: <dir>\\in.json is not valid JSON: [json.exception.parse_error.101] "
       "parse error at line 1, column 17: syntax error while parsing value - invalid literal; last "
       "read: '\"app_name\": tru}'"},
      {"512 levels", R"({"x": )" + nested(511) + "}",
       "86019142f5c67e903eb9111edbf932a699704a7f66a7434c3dc8ad77362301ae"},
      {"513 levels", R"({"x": )" + nested(512) + "}",
       "86019142f5c67e903eb9111edbf932a699704a7f66a7434c3dc8ad77362301ae"},
      {"513 levels, the innermost holding a value", R"({"x": )" + nested(512, "1") + "}",
       "throws ConversionError: <dir>\\in.json is not valid JSON: it is nested deeper than 512 "
       "levels."},
      {"600 levels", R"({"x": )" + nested(599) + "}",
       "throws ConversionError: <dir>\\in.json is not valid JSON: it is nested deeper than 512 "
       "levels."},
      {"600 levels after a syntax error", R"({"a": tru, "x": )" + nested(599) + "}",
       "throws ConversionError: <dir>\\in.json is not valid JSON: [json.exception.parse_error.101] "
       "parse error at line 1, column 10: syntax error while parsing value - invalid literal; last "
       "read: '\"a\": tru,'"},
      {"600 levels before a syntax error", R"({"x": )" + nested(599) + R"(, "a": tru})",
       "throws ConversionError: <dir>\\in.json is not valid JSON: it is nested deeper than 512 "
       "levels."},
      {"brackets inside texts", R"({"app_name": ")" + std::string(600, '[') + R"(\"["})",
       "157beee32b5a22ab7fc980100e1d956ed9de4f4e244305c39cff883f9cda1718"},
      {"entry that is no object", R"({"files": [{}, 1]})",
       "throws BadArgumentError: The value of \"files[1]\" must be an object."},
      {"unknown entry key", R"({"files": [{"source": "a", "colour": "red"}]})",
       "throws BadArgumentError: The entry \"files[0]\" has the unknown key \"colour\"."},
      {"text where a boolean belongs", R"({"files": [{}, {"recursive": "false"}]})",
       "throws BadArgumentError: The value of \"files[1].recursive\" must be true or false."},
      {"number too large", R"({"slices_per_disk": 18446744073709551615})",
       "throws BadArgumentError: The value of \"slices_per_disk\" must be a whole number within 64 "
       "bits."},
      {"fraction for a whole number", R"({"sign_retry_count": 2.5})",
       "throws BadArgumentError: The value of \"sign_retry_count\" must be a whole number."},
      {"lines that are no list", R"({"preserved_section_lines": {"D\u00e9": "x"}})",
       "throws BadArgumentError: The value of \"preserved_section_lines.D\xC3\xA9\" must be a list "
       "of texts."},
      {"a line that is no text", R"({"preserved_section_lines": {"D": ["x", 1]}})",
       "throws BadArgumentError: The value of \"preserved_section_lines.D\" must be a list of "
       "texts."},
      {"list field that is no list", R"({"shortcuts": null})",
       "throws BadArgumentError: The value of \"shortcuts\" must be a list."},
      {"integrity that is no object", R"({"_integrity": "x"})",
       "throws InvalidValueError: The project's integrity record is not an object."},
      {"empty integrity", R"({"_integrity": {}, "app_name": "E", )" + id + "}",
       "b1356c98fb9d64a1672fe7bea8e80041c6ffc246e994415e7a2fb458fbc9019a"},
      {"unsupported algorithm", R"({"_integrity": {"algorithm": "SHA256", "digest": ""}})",
       "throws InvalidValueError: The project uses an unsupported integrity algorithm."},
      {"changed content", R"({"_integrity": {"algorithm": "sha256", "digest": "00"}})",
       "throws InvalidValueError: The project file changed unexpectedly or may be incomplete."},
  };
  TempDir tmp;
  // All cases share one folder, and each overwrites in.json before loading it.
  for (const auto& c : cases) EXPECT_EQ(load_outcome(tmp, c.file), c.expected) << c.name;
}

TEST(ProjectFilePinned, LoadingASavedFileWithEveryKindOfValue) {
  // The tricky project's file, re-indented and with its keys reversed: same content, so the
  // digest still holds and the load gives the same project.
  TempDir tmp;
  tricky_project().save(tmp.win("p.json"));
  // read_json gives an ordered_json, so keys keep their order in the file.
  const Json saved = read_json(tmp.win("p.json"));
  Json reversed = Json::object();
  std::vector<std::string> keys;
  for (const auto& [key, value] : saved.items()) keys.push_back(key);
  // Inserting keys from last to first into an ordered_json reverses their order.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed[*it] = saved[*it];
  // Tab indentation, one per level. The digest is over the canonical text, so neither layout nor
  // key order changes it.
  testing::write_file(tmp.host() / "r.json", reversed.dump(1, '\t'));
  EXPECT_EQ(Project::load(tmp.win("r.json")), as_loaded(tricky_project()));
}

// ---- The file and the digest written straight from the values ----
// Against the general route through nlohmann's trees, on random content.

std::string random_text(std::mt19937& random) {
  // The pieces include characters that need escaping, multi-byte characters and "_integrity", so a
  // random key can collide with the top-level key that the canonical text drops.
  static const char* const pieces[] = {"a", "Z", " ", "\"", "\\", "/", "\n", "\r", "\t", "\b",
                                       "\f", "\x01", "\x1f", "\x7f", "\xC3\xA9", "\xE2\x80\xA8",
                                       "\xF0\x9F\x98\x80", "_integrity", "abcdefghijklmnop"};
  std::string text;
  // Joins from zero to five pieces, so an empty text is possible.
  for (int n = static_cast<int>(random() % 6); n > 0; --n) text += pieces[random() % std::size(pieces)];
  // About one text in eight ends with a NUL byte.
  if (random() % 8 == 0) text += '\0';
  return text;
}

// Lists and objects appear only up to depth 3. Past that the modulus 5 leaves only cases 0 to 4,
// which bounds the recursion.
Json random_json(std::mt19937& random, int depth) {
  switch (random() % (depth > 3 ? 5 : 7)) {
    case 0: return random_text(random);
    case 1: return random() % 2 == 0;
    case 2: return nullptr;
    // mt19937 yields values up to 2^32 - 1, so this gives negatives down to -(2^32 - 1).
    case 3: return -static_cast<std::int64_t>(random());
    // Shifted values reach up to 2^64 - 2^32, beyond the int64 maximum, so they test unsigned
    // numbers being written exactly.
    case 4: return static_cast<std::uint64_t>(random()) << 32;
    case 5: {
      Json list = Json::array();
      for (int n = static_cast<int>(random() % 4); n > 0; --n) list.push_back(random_json(random, depth + 1));
      return list;
    }
    default: {
      Json object = Json::object();
      for (int n = static_cast<int>(random() % 5); n > 0; --n)
        object[random_text(random)] = random_json(random, depth + 1);
      return object;
    }
  }
}

TEST(ProjectFileWriting, CanonicalTextEqualsASortedDumpOfRandomDocuments) {
  // A fixed seed makes every round repeatable.
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    Json data = Json::object();
    for (int n = static_cast<int>(random() % 6); n > 0; --n)
      data[random_text(random)] = random_json(random, 0);
    // nlohmann's plain json keeps objects in a std::map, ordered by bytes: by code point.
    nlohmann::json sorted = nlohmann::json::parse(data.dump());
    // The canonical text leaves out only the top-level _integrity, so the reference drops it the
    // same way.
    sorted.erase("_integrity");
    // A default dump is compact, and it follows the sorted key order of the plain json type.
    EXPECT_EQ(canonical_payload(data), sorted.dump()) << data.dump();
  }
}

// Saving must write byte for byte what formatting the project's dictionary, with its integrity
// record attached, writes.
TEST(ProjectFileWriting, SavedFileEqualsTheGeneralRouteForRandomProjects) {
  std::mt19937 random(11);
  TempDir tmp;
  for (int round = 0; round < 60; ++round) {
    Project p;
    // Every text field of the project and of a few entries of every kind, and the lines.
    const auto fill = [&](auto& record) {
      // Walks the field table of the record's own type. Texts, booleans and whole numbers get
      // random values, and other field types match none of the branches and are left alone.
      for (const auto& field : std::remove_reference_t<decltype(record)>::fields())
        visit_field(record, field, [&](auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) value = random_text(random);
          if constexpr (std::is_same_v<T, bool>) value = random() % 2 == 0;
          // Subtracting 2^31 from a value in 0 to 2^32 - 1 gives -2^31 to 2^31 - 1.
          if constexpr (std::is_same_v<T, std::int64_t>) value = static_cast<std::int64_t>(random()) - (1LL << 31);
        });
    };
    fill(p);
    // Zero to two rounds, each adding one entry of eight kinds and a line under a random key. A
    // key that repeats just gets another line.
    for (int n = static_cast<int>(random() % 3); n > 0; --n) {
      fill(p.files.emplace_back());
      fill(p.shortcuts.emplace_back());
      fill(p.registry.emplace_back());
      fill(p.run.emplace_back());
      fill(p.install_delete.emplace_back());
      fill(p.languages.emplace_back());
      fill(p.components.emplace_back());
      fill(p.tasks.emplace_back());
      p.preserved_section_lines[random_text(random)].push_back(random_text(random));
    }
    p.save(tmp.win("p.json"));
    EXPECT_EQ(testing::read_file(tmp.host() / "p.json"), format_json(attach_integrity(p.to_dict())));
  }
}

}  // namespace
}  // namespace vellumark
