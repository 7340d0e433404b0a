// Import of the lines of the eleven entry sections: parameter splitting, the mapping into entry
// records, and the lines kept verbatim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/iss_generator.h"
#include "script/iss_importer.h"
#include "files_in_memory.h"

namespace vellumark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Pairs = EntryFields;

Project import_section(const std::string& header, const std::string& lines,
                       ImportReport* report_out = nullptr) {
  auto [project, report] = import_iss_bytes(header + "\n" + lines);
  if (report_out) *report_out = report;
  return project;
}

TEST(SplitFields, SplitsQuotesAndNames) {
  struct Case {
    std::string line;
    Pairs expected;
  };
  const Case cases[] = {
      {"Source: a.exe;; junk; DestDir: {app}", {{"source", "a.exe"}, {"destdir", "{app}"}}},
      {"SOURCE: a; Source: b; source: c; Flags: x", {{"source", "c"}, {"flags", "x"}}},
      {"Source: \"C:\\x\\readme \"\"a\"\".txt\"; DestDir: \"{app}\"",
       {{"source", "C:\\x\\readme \"a\".txt"}, {"destdir", "{app}"}}},
      {"Name: \"a;b\"; Description: \"semi ; colon: yes\"",
       {{"name", "a;b"}, {"description", "semi ; colon: yes"}}},
      {"Filename: C:\\x.exe; Parameters: \"  keep  inner  \"",
       {{"filename", "C:\\x.exe"}, {"parameters", "  keep  inner  "}}},
      {"  Check  :   IsAdmin   ", {{"check", "IsAdmin"}}},
      {"Flags:; Tasks: \"\"", {{"flags", ""}, {"tasks", ""}}},
      {"Name: \"unterminated; Flags: x", {{"name", "\"unterminated; Flags: x"}}},
      {"Name: a\"b\"c", {{"name", "a\"b\"c"}}},
      {"#ifdef X", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_fields(c.line), c.expected) << c.line;
}

TEST(SplitFields, QuotesSemicolonsAndExpressionsAtEveryPlaceOfAChunk) {
  // Lines are scanned eight or sixteen bytes at a time: each separator, and each "{" that opens
  // an expression or does not, must count wherever it falls, the end of the line included.
  for (std::size_t k = 0; k <= 33; ++k) {
    const std::string pad(k, 'x');
    const std::string line = pad + "A: \"" + pad + ";\"\"" + pad + "\"; " + pad + "B: " + pad;
    EXPECT_EQ(split_fields(line), (Pairs{{pad + "a", pad + ";\"" + pad}, {pad + "b", pad}})) << line;
    const std::string expression = "{#X; \"}\"}";
    const std::string braces = pad + "A: {app}" + pad + expression + pad + "; B: " + pad + "{";
    EXPECT_EQ(split_fields(braces),
              (Pairs{{pad + "a", "{app}" + pad + expression + pad}, {"b", pad + "{"}}))
        << braces;
    const std::string at_end = "A: " + pad + expression;
    EXPECT_EQ(split_fields(at_end), (Pairs{{"a", pad + expression}})) << at_end;
  }
}

// The preprocessor expands an inline expression before the compiler splits the line: quotes and
// semicolons inside one part nothing, and its text comes through unchanged.
TEST(SplitFields, InlineExpressionsPassUnchanged) {
  const struct {
    std::string line;
    Pairs expected;
  } cases[] = {
      {"Description: \"{cm:LaunchProgram,{#StringChange(MyAppName, \"&\", \"&&\")}}\"; Flags: x",
       {{"description", "{cm:LaunchProgram,{#StringChange(MyAppName, \"&\", \"&&\")}}"},
        {"flags", "x"}}},
      {"Parameters: \"--t \"\"{#Replace(A, \";\", \"'\")}\"\"\"; Check: {#C}",
       {{"parameters", "--t \"{#Replace(A, \";\", \"'\")}\""}, {"check", "{#C}"}}},
      {"Flags: {#Flags; \"}\"}; Tasks: t", {{"flags", "{#Flags; \"}\"}"}, {"tasks", "t"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_fields(c.line), c.expected) << c.line;
  // Written back, the line says the same.
  const Project p = import_section(
      "[Run]", "Filename: a; Description: \"{cm:LaunchProgram,{#StringChange(N, \"&\", \"&&\")}}\"");
  EXPECT_NE(generate(p).find("Description: \"{cm:LaunchProgram,{#StringChange(N, \"&\", \"&&\")}}\""),
            std::string::npos);
}

TEST(SplitFields, RepeatedNamesOnALineOfManyParameters) {
  // Past a handful of parameters the names are looked up through an index; a repeat still
  // replaces the first value in place, whichever way it is found.
  std::string line;
  Pairs expected;
  for (int i = 0; i < 20; ++i) {
    line += "P" + std::to_string(i) + ": v" + std::to_string(i) + "; ";
    expected.emplace_back("p" + std::to_string(i), "v" + std::to_string(i));
  }
  line += "p0: again0; P19: again19; p3 : again3";
  expected[0].second = "again0";
  expected[19].second = "again19";
  expected[3].second = "again3";
  EXPECT_EQ(split_fields(line), expected);
}

TEST(SplitFields, NamesAreLowerCasedBeyondAscii) {
  EXPECT_EQ(split_fields("\xC3\x84X: 1"), (Pairs{{"\xC3\xA4x", "1"}}));  // "ÄX" -> "äx"
}

TEST(Unquote, RemovesOnlyEnclosingQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {"  \"a b\"  ", "a b"},   {"\"a\"\"b\"", "a\"b"}, {"\"\"", ""},
      {"\"", "\""},             {"a \"b\"", "a \"b\""}, {"\"a\" b", "\"a\" b"},
      {"\"\"\"\"", "\""},       {"  plain  ", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unquote(in), out) << in;
}

TEST(UnsupportedFields, SortedNamesOfTheSectionsUnknownParameters) {
  const Pairs fields = {{"source", "a"}, {"permissions", "x"}, {"attribs", "y"}, {"check", "z"}};
  EXPECT_THAT(unsupported_fields("FILES", fields), ElementsAre("attribs", "permissions"));
  EXPECT_THAT(unsupported_fields("Icons", fields),
              ElementsAre("attribs", "check", "permissions", "source"));
  EXPECT_THAT(unsupported_fields("Setup", fields), IsEmpty());
  EXPECT_THAT(unsupported_fields("Mine", fields), IsEmpty());
}

// ---- Mapping into records ----

TEST(ImportEntries, EverySectionMapsItsParameters) {
  const std::string script =
      "[Types]\n"
      "Name: full; Description: \"Full\"; Flags: iscustom; Types: t; Components: c; Tasks: k\n"
      "[Components]\n"
      "Name: main; Description: Main; Flags: fixed; Types: full; Components: x; Tasks: y\n"
      "[Tasks]\n"
      "Name: icon; Description: Icon; GroupDescription: Extra; Flags: unchecked; Types: a; "
      "Components: b; Tasks: c\n"
      "[Files]\n"
      "Source: \"bin\\*\"; DestDir: \"{app}\\bin\"; Flags: ignoreversion; Tasks: t1; "
      "Components: main; Check: IsX64\n"
      "[Icons]\n"
      "Name: \"{group}\\My App\"; Filename: \"{app}\\a.exe\"; Parameters: -q; WorkingDir: w; "
      "IconFilename: i.ico; Tasks: t; Components: c\n"
      "[Registry]\n"
      "Root: HKLM; Subkey: \"Software\\Co\"; ValueType: dword; ValueName: N; ValueData: 1; "
      "Flags: uninsdeletekey; Tasks: t; Components: c\n"
      "[Run]\n"
      "Filename: a.exe; Parameters: p; WorkingDir: w; Description: d; Flags: nowait; "
      "StatusMsg: s; Tasks: t; Components: c\n"
      "[UninstallRun]\n"
      "Filename: u.exe; Flags: runhidden\n"
      "Filename: u.exe; RunOnceId: \"x\"\n"
      "[InstallDelete]\n"
      "Type: filesandordirs; Name: \"{app}\\old\"\n"
      "[UninstallDelete]\n"
      "Type: dirifempty; Name: \"{app}\"\n"
      "[Languages]\n"
      "Name: de; MessagesFile: m.isl; LicenseFile: l.txt; InfoBeforeFile: b.txt; "
      "InfoAfterFile: a.txt\n";
  auto [p, report] = import_iss_bytes(script);

  EXPECT_THAT(p.types, ElementsAre(NameDescriptionEntry{"full", "Full", "iscustom", "t", "c", "k"}));
  EXPECT_THAT(p.components,
              ElementsAre(NameDescriptionEntry{"main", "Main", "fixed", "full", "x", "y"}));
  EXPECT_THAT(p.tasks,
              ElementsAre(TaskEntry{"icon", "Icon", "Extra", "unchecked", "a", "b", "c"}));
  EXPECT_THAT(p.files, ElementsAre(FileEntry{"bin\\*", "{app}\\bin", "ignoreversion", "t1",
                                             "main", "IsX64", false, "Do not sign"}));
  EXPECT_THAT(p.shortcuts, ElementsAre(ShortcutEntry{"My App", "{app}\\a.exe", "{group}", "-q",
                                                     "w", "i.ico", "t", "c"}));
  EXPECT_THAT(p.registry, ElementsAre(RegistryEntry{"HKLM", "Software\\Co", "dword", "N", "1",
                                                    "uninsdeletekey", "t", "c"}));
  EXPECT_THAT(p.run, ElementsAre(RunEntry{"a.exe", "p", "w", "d", "nowait", "s", "t", "c"}));
  EXPECT_THAT(p.uninstall_run, ElementsAre(RunEntry{.filename = "u.exe", .flags = "runhidden"}));
  EXPECT_THAT(p.install_delete, ElementsAre(DeleteEntry{"filesandordirs", "{app}\\old"}));
  EXPECT_THAT(p.uninstall_delete, ElementsAre(DeleteEntry{"dirifempty", "{app}"}));
  EXPECT_THAT(p.languages,
              ElementsAre(LanguageEntry{"de", "m.isl", "l.txt", "b.txt", "a.txt", "", ""}));
  EXPECT_THAT(p.preserved_section_lines.at("UninstallRun"),
              ElementsAre("Filename: u.exe; RunOnceId: \"x\""));
}

// A parameter the line does not give means what the compiler gives it: generating the entry
// again writes no value the script did not have.
TEST(ImportEntries, MissingParametersTakeTheImportDefaults) {
  auto [p, report] = import_iss_bytes(
      "[Files]\nSource: a\n[Icons]\nName: g\\n\n[Registry]\nSubkey: k\n[InstallDelete]\nName: x\n"
      "[UninstallDelete]\nName: y\n[Languages]\nMessagesFile: m.isl\n[Run]\nFilename: r\n");
  EXPECT_THAT(p.files, ElementsAre(FileEntry{.source = "a", .destination = "", .flags = ""}));
  EXPECT_THAT(p.shortcuts, ElementsAre(ShortcutEntry{.name = "n", .filename = "",
                                                     .location = "g",
                                                     .working_dir = ""}));
  EXPECT_THAT(p.registry, ElementsAre(RegistryEntry{.subkey = "k", .value_type = "none"}));
  EXPECT_THAT(p.install_delete, ElementsAre(DeleteEntry{"files", "x"}));
  EXPECT_THAT(p.uninstall_delete, ElementsAre(DeleteEntry{"files", "y"}));
  EXPECT_THAT(p.languages, ElementsAre(LanguageEntry{.messages_file = "m.isl"}));
  EXPECT_THAT(p.run, ElementsAre(RunEntry{.filename = "r"}));
}

TEST(ImportEntries, EmptyValueIsEmptyNotTheDefault) {
  auto [p, report] = import_iss_bytes("[Files]\nSource: a; DestDir: \"\"\n[Registry]\nRoot:\n");
  EXPECT_EQ(p.files.at(0).destination, "");
  EXPECT_EQ(p.registry.at(0).root, "");
}

TEST(ImportEntries, FileFlagsGiveSignModeAndRecursion) {
  struct Case {
    std::string flags;
    std::string kept;
    bool recursive;
    std::string sign_mode;
  };
  const Case cases[] = {
      {"ignoreversion Sign", "ignoreversion", false, "Sign file"},
      {"SignOnce RecurseSubdirs CreateAllSubDirs", "RecurseSubdirs CreateAllSubDirs", true,
       "Sign only if unsigned"},
      // Without createallsubdirs the entry would gain it when written: the flags stay as they
      // are and the entry is not a recursive one.
      {"recursesubdirs", "recursesubdirs", false, "Do not sign"},
      {"signonce  sign\tignoreversion", "ignoreversion", false, "Sign file"},
      {"ignoreversion ignoreversion", "ignoreversion ignoreversion", false, "Do not sign"},
      {"recursesubdirsx", "recursesubdirsx", false, "Do not sign"},
      {"", "", false, "Do not sign"},
      // Every blank of the text rules that does not end the line parts words, and so does white
      // space outside ASCII.
      {"ignoreversion\x1Fsign\tsignonce x", "ignoreversion x", false, "Sign file"},
      {"sign\xE3\x80\x80ignoreversion\xC2\xA0" "caf\xC3\xA9", "ignoreversion caf\xC3\xA9", false,
       "Sign file"},
      // Values of up to 64 bytes are read a chunk at a time, longer ones byte by byte: a word
      // that ends either way counts.
      {std::string(51, 'a') + " sign abcdefg", std::string(51, 'a') + " abcdefg", false,
       "Sign file"},
      {std::string(55, 'a') + " x signonce", std::string(55, 'a') + " x", false,
       "Sign only if unsigned"},
      {std::string(60, 'b') + " signonce  x", std::string(60, 'b') + " x", false,
       "Sign only if unsigned"},
  };
  for (const auto& c : cases) {
    Project p = import_section("[Files]", "Source: s\\*; Flags: " + c.flags);
    ASSERT_EQ(p.files.size(), 1u) << c.flags;
    EXPECT_EQ(p.files[0].flags, c.kept) << c.flags;
    EXPECT_EQ(p.files[0].recursive, c.recursive) << c.flags;
    EXPECT_EQ(p.files[0].sign_mode, c.sign_mode) << c.flags;
  }
  // A recursive source that names files rather than a folder's content would be written with
  // "\\*" after it: it stays an entry of its flags.
  Project p = import_section("[Files]", "Source: bin\\app.dll; Flags: recursesubdirs createallsubdirs");
  EXPECT_FALSE(p.files.at(0).recursive);
  EXPECT_NE(generate(p).find("Source: \"bin\\app.dll\"; Flags: recursesubdirs createallsubdirs"),
            std::string::npos);
}

TEST(ImportEntries, ShortcutNameSplitsAtTheLastBackslash) {
  struct Case {
    std::string name, location, shortcut;
  };
  const Case cases[] = {
      {"{group}\\My App", "{group}", "My App"},
      {"{group}\\Sub\\Tool", "{group}\\Sub", "Tool"},
  };
  for (const auto& c : cases) {
    Project p = import_section("[Icons]", "Name: \"" + c.name + "\"; Filename: x");
    ASSERT_EQ(p.shortcuts.size(), 1u) << c.name;
    EXPECT_EQ(p.shortcuts[0].location, c.location) << c.name;
    EXPECT_EQ(p.shortcuts[0].name, c.shortcut) << c.name;
  }
  // A Name that the folder and the shortcut name would not write back as it stands is kept.
  for (const std::string name : {"Plain", "{group}\\", "\\Lead", "{autodesktop}/Fwd",
                                 "{group}\\\\Two"}) {
    ImportReport report;
    Project p = import_section("[Icons]", "Name: \"" + name + "\"; Filename: x", &report);
    EXPECT_THAT(p.shortcuts, IsEmpty()) << name;
    EXPECT_THAT(p.preserved_section_lines.at("Icons"),
                ElementsAre("Name: \"" + name + "\"; Filename: x"));
    EXPECT_THAT(report.warnings,
                ElementsAre("[Icons] line preserved unchanged because its Name is not a folder "
                            "and a shortcut name: Name: \"" + name + "\"; Filename: x"));
  }
}

TEST(ImportEntries, EntriesKeepTheOrderOfTheirLines) {
  Project p = import_section("[Run]", "Filename: 1\nFilename: 2\n\n; c\nFilename: 3\n");
  ASSERT_EQ(p.run.size(), 3u);
  EXPECT_EQ(p.run[0].filename + p.run[1].filename + p.run[2].filename, "123");
}

// ---- Lines kept verbatim ----

TEST(ImportEntries, LineWithUneditableParametersIsKeptUnderTheSectionAsWritten) {
  ImportReport report;
  Project p = import_section(
      "[Files]",
      "Source: b\n"
      "Source: a; Permissions: users-modify; Attribs: hidden   \n"
      "[files]\n"
      "Source: c; Attribs: readonly\n"
      "[Icons]\n"
      "Name: \"{group}\\A\"; Filename: a; Comment: \"hi\"\n"
      "Name: \"{group}\\B\"; Filename: b; HotKey: ctrl+alt+b\n"
      "[Types]\nName: t; GroupDescription: g\n"
      "[Registry]\nRoot: HKCU; Subkey: s; Check: IsAdmin\n"
      "[Run]\nFilename: a; MinVersion: 6.1\n"
      "[Languages]\nName: en; Languages: en\n",
      &report);
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_EQ(p.files[0].source, "b");
  EXPECT_THAT(p.shortcuts, IsEmpty());
  EXPECT_THAT(p.types, IsEmpty());
  EXPECT_THAT(p.registry, IsEmpty());
  EXPECT_THAT(p.run, IsEmpty());
  // The kept [Languages] line is the script's language: no default english is added to it.
  EXPECT_THAT(p.languages, IsEmpty());

  std::vector<std::string> keys;
  for (const auto& [key, lines] : p.preserved_section_lines) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("Files", "files", "Icons", "Types", "Registry", "Run", "Languages"));
  EXPECT_THAT(p.preserved_section_lines.at("Files"),
              ElementsAre("Source: a; Permissions: users-modify; Attribs: hidden"));
  EXPECT_THAT(p.preserved_section_lines.at("files"), ElementsAre("Source: c; Attribs: readonly"));
  EXPECT_EQ(p.preserved_section_lines.at("Icons").size(), 2u);

  EXPECT_THAT(report.preserved_sections, ElementsAre("Files", "files", "Icons", "Icons", "Types",
                                                     "Registry", "Run", "Languages"));
  EXPECT_THAT(
      report.warnings,
      ElementsAre(
          "[Files] line preserved unchanged because these fields are not editable yet: "
          "attribs, permissions.",
          // The entries after a kept line would be written before it: they are kept too, and
          // so are those of a later section of the name.
          "[files] lines after the first one preserved unchanged are preserved too, so that "
          "the entries keep their order.",
          "[Icons] line preserved unchanged because these fields are not editable yet: comment.",
          "[Icons] lines after the first one preserved unchanged are preserved too, so that "
          "the entries keep their order.",
          "[Types] line preserved unchanged because these fields are not editable yet: "
          "groupdescription.",
          "[Registry] line preserved unchanged because these fields are not editable yet: "
          "check.",
          "[Run] line preserved unchanged because these fields are not editable yet: "
          "minversion.",
          "[Languages] line preserved unchanged because these fields are not editable yet: "
          "languages."));
}

TEST(ImportEntries, LineWithoutParametersIsKeptNotTurnedIntoAnEntry) {
  ImportReport report;
  Project p = import_section("[Files]", "Source: a\nstray words\n", &report);
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_THAT(p.preserved_section_lines.at("Files"), ElementsAre("stray words"));
  EXPECT_THAT(report.warnings,
              ElementsAre("[Files] line preserved unchanged because it has no parameters: "
                          "stray words"));
  // One that an inline expression makes has parameters once the preprocessor expands it.
  ImportReport made;
  import_section("[Files]", "{#FileEntry(\"glimmer.exe\", \"\")}\n", &made);
  EXPECT_THAT(made.warnings,
              ElementsAre("[Files] line preserved unchanged because a preprocessor expression "
                          "gives its parameters: {#FileEntry(\"glimmer.exe\", \"\")}"));
}

// Entries conditioned by #ifdef, brought by #include or repeated by #for mean something only
// together with those lines: the section is kept as written, and generate writes it back so.
TEST(ImportEntries, EntrySectionWithPreprocessorLinesIsKeptAsWritten) {
  ImportReport report;
  const std::string script =
      "[Files]\n"
      "Source: a.exe\n"
      "#ifdef AppEnterprise\n"
      "  Source: \"MyProg.chm\"; DestDir: {app}   \n"
      "#endif\n"
      "\n"
      "; help\n"
      "#define Help 1\n"
      "#include \"more.iss\"\n"
      "[Icons]\n"
      "Name: g\\x; Filename: y\n"
      "[files]\n"
      "Source: later.exe; \\\n"
      "  DestDir: {app}\n"
      "[Languages]\n"
      "#if Lang == \"de\"\n"
      "Name: de; MessagesFile: compiler:Languages\\German.isl\n"
      "#endif\n"
      "[Run]\n"
      "Filename: r; \\\n"
      "  Parameters: p\n"
      "#define OnlyADefine 1\n";
  // The file included holds entries of the section that includes it, and nothing more.
  const testing::FilesInMemory included{{{"C:\\s\\more.iss", "Source: more.exe\n"}}};
  auto [p, r] = import_iss_bytes(script, "C:\\s\\setup.iss", included.reader());
  EXPECT_THAT(p.files, IsEmpty());
  EXPECT_THAT(p.preserved_section_lines.at("Files"),
              ElementsAre("Source: a.exe", "#ifdef AppEnterprise",
                          "  Source: \"MyProg.chm\"; DestDir: {app}", "#endif", "; help",
                          "#define Help 1", "#include \"more.iss\""));
  // A later section of the name stays after the kept one, as written (not joined).
  EXPECT_THAT(p.preserved_section_lines.at("files"),
              ElementsAre("Source: later.exe; \\", "  DestDir: {app}"));
  // The kept [Languages] lines are the script's languages: no default english beside them.
  EXPECT_THAT(p.languages, IsEmpty());
  EXPECT_THAT(p.preserved_section_lines.at("Languages"),
              ElementsAre("#if Lang == \"de\"",
                          "Name: de; MessagesFile: compiler:Languages\\German.isl", "#endif"));
  // Sections without such lines import as before; a #define that other preprocessor lines
  // precede may depend on them and keeps its place, with its section.
  ASSERT_EQ(p.shortcuts.size(), 1u);
  EXPECT_THAT(p.run, IsEmpty());
  EXPECT_THAT(p.preserved_section_lines.at("Run"),
              ElementsAre("Filename: r; \\", "  Parameters: p", "#define OnlyADefine 1"));
  EXPECT_EQ(p.script_defines, "");

  EXPECT_THAT(r.mapped_sections, ElementsAre("Icons"));
  EXPECT_THAT(r.preserved_sections, ElementsAre("Files", "files", "Languages", "Run"));
  EXPECT_THAT(r.warnings,
              ElementsAre("[Files] section preserved unchanged because it holds preprocessor "
                          "lines: #ifdef AppEnterprise",
                          "[files] section preserved unchanged to stay after the earlier one "
                          "with preprocessor lines.",
                          "[Languages] section preserved unchanged because it holds "
                          "preprocessor lines: #if Lang == \"de\"",
                          "[Run] section preserved unchanged because it holds preprocessor "
                          "lines: #define OnlyADefine 1"));
}

// The generated script holds the kept lines under the generator's own headings; importing it
// again gives the same lines, not the headings as more kept lines.
TEST(ImportEntries, KeptSectionsComeBackFromTheGeneratedScriptUnchanged) {
  Project p;
  p.preserved_section_lines["Files"] = {"#ifdef X", "Source: x", "#endif"};
  p.preserved_section_lines["Languages"] = {"#include \"languages.iss\""};
  p.languages.clear();
  // The custom sections' heading lands at the end of the kept [Files] lines.
  p.custom_iss_sections = "[Messages]\nBeveledLabel=B";
  std::string script = generate(p);
  for (int round = 0; round < 2; ++round) {
    const Project again = import_iss_bytes(script).first;
    EXPECT_EQ(again.preserved_section_lines.at("Files"), p.preserved_section_lines.at("Files"));
    EXPECT_EQ(again.preserved_section_lines.at("Languages"),
              p.preserved_section_lines.at("Languages"));
    EXPECT_THAT(again.languages, IsEmpty());
    const std::string next = generate(again);
    if (round > 0) {
      EXPECT_EQ(next, script);
    }
    script = next;
  }
}

}  // namespace
}  // namespace vellumark
