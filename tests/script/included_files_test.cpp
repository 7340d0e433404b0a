// The files a script includes, found where the preprocessor looks for them and read for what
// they do; those the import cannot read, and why.
#include "script/included_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files_in_memory.h"
#include "platform/errors.h"

namespace vellumark {
namespace {

using ::testing::ElementsAre;
using testing::FilesInMemory;

constexpr const char* SCRIPT = "C:\\p\\s\\setup.iss";

// The inclusion of the script's first #include line.
const Inclusion& first(const ClassifiedScript& script, const IncludedFiles& files) {
  for (const std::size_t n : script.directives)
    if (const Inclusion* inclusion = files.at(n)) return *inclusion;
  throw std::logic_error("no #include line");
}

// The path of the file an inclusion read, or "".
std::string path_of(const Inclusion& inclusion) {
  return inclusion.file ? inclusion.file->path : std::string();
}

TEST(IncludedFiles, LooksWhereThePreprocessorLooks) {
  const FilesInMemory disk{{
      {"C:\\p\\s\\common.iss", "#define A 1\n"},
      {"C:\\p\\inc\\up.iss", "#define B 1\n"},
      {"D:\\shared\\brand.iss", "#define C 1\n"},
  }};
  const struct {
    const char* line;
    const char* found;  // nullptr: not read
    std::vector<std::string> asked;
    const char* why;
  } cases[] = {
      {"#include \"common.iss\"", "C:\\p\\s\\common.iss", {"C:\\p\\s\\common.iss"}, ""},
      // Names match whatever their letter case, as the compiler finds them.
      {"#include 'COMMON.iss'", "C:\\p\\s\\common.iss", {"C:\\p\\s\\COMMON.iss"}, ""},
      {"#include 'missing.iss'", nullptr, {"C:\\p\\s\\missing.iss"},
       "there is no such file in C:\\p\\s, and the import does not know the compiler's include "
       "path"},
      // Comments after the name are no part of it.
      {"#include \"common.iss\" /* the common part */ // of every product",
       "C:\\p\\s\\common.iss", {"C:\\p\\s\\common.iss"}, ""},
      {"#include \"common.iss\" ; the common part", "C:\\p\\s\\common.iss",
       {"C:\\p\\s\\common.iss"}, ""},
      {"  #  include \"..\\inc\\up.iss\"", "C:\\p\\inc\\up.iss", {"C:\\p\\inc\\up.iss"}, ""},
      {"#+ \"D:/shared/brand.iss\"", "D:\\shared\\brand.iss", {"D:\\shared\\brand.iss"}, ""},
      {"#include <common.iss>", nullptr, {},
       "a name in angle brackets is looked for on the compiler's include path, which the import "
       "does not know"},
      {"#include \"compiler:ISPPBuiltins.iss\"", nullptr, {},
       "it is in the compiler's folder, which the import does not know"},
      {"#include \"userdocs:mine.iss\"", nullptr, {},
       "it is in the documents folder of whoever compiles the script"},
      {"#include AddBackslash(SourcePath) + \"common.iss\"", nullptr, {},
       "its name is an expression, which only the preprocessor works out"},
      {"#include \"common.iss\" + \"\"", nullptr, {},
       "its name is an expression, which only the preprocessor works out"},
      {"#include \"\"", nullptr, {}, "its name is an expression, which only the preprocessor works out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    disk.asked->clear();
    const std::string text = std::string("[Files]\n") + c.line + "\n";
    const ClassifiedScript script(text);
    const IncludedFiles files(script, SCRIPT, disk.reader());
    const Inclusion& inclusion = first(script, files);
    EXPECT_EQ(*disk.asked, c.asked);
    EXPECT_EQ(inclusion.file != nullptr, c.found != nullptr);
    EXPECT_EQ(path_of(inclusion), c.found ? c.found : "");
    EXPECT_EQ(inclusion.unread, c.why);
    EXPECT_EQ(inclusion.all_read(), c.found != nullptr);
  }
}

// A file that an included file names is looked for beside that file first, then beside the
// files that include it; ".\" only beside it. A file is read once, and one that would include
// itself is not read again.
TEST(IncludedFiles, FilesThatIncludedFilesInclude) {
  const FilesInMemory disk{{
      {"C:\\p\\s\\sub\\a.iss", "#include \"b.iss\"\n#include \".\\c.iss\"\n#include \"..\\setup.iss\"\n"},
      {"C:\\p\\s\\b.iss", "#include \"sub\\a.iss\"\n"},
  }};
  const ClassifiedScript script("#include \"sub\\a.iss\"\n#include \"b.iss\"\n");
  const IncludedFiles files(script, SCRIPT, disk.reader());
  EXPECT_THAT(*disk.asked, ElementsAre("C:\\p\\s\\sub\\a.iss", "C:\\p\\s\\sub\\b.iss",
                                       "C:\\p\\s\\b.iss", "C:\\p\\s\\sub\\c.iss"));
  const Inclusion& a = *files.at(0);
  ASSERT_NE(a.file, nullptr);
  const Inclusion& b = *a.file->at(0);
  ASSERT_NE(b.file, nullptr);
  EXPECT_EQ(path_of(b), "C:\\p\\s\\b.iss");
  // b.iss includes a.iss, which is being read.
  EXPECT_EQ(b.file->at(0)->unread, "it is C:\\p\\s\\sub\\a.iss, which includes this line itself");
  EXPECT_EQ(a.file->at(1)->unread,
            "there is no such file in C:\\p\\s\\sub, and the import does not know the compiler's "
            "include path");
  EXPECT_EQ(a.file->at(2)->unread, "it is C:\\p\\s\\setup.iss, which includes this line itself");
  EXPECT_FALSE(a.all_read());
  // The script's second line names b.iss again, from the script's folder: its lines look in
  // other folders than when sub\a.iss includes it, and are followed again.
  EXPECT_EQ(files.at(1)->file->script, b.file->script);
  EXPECT_EQ(path_of(*files.at(1)), "C:\\p\\s\\b.iss");
}

// What a file brings beyond names: section headers, after which the lines of the script that
// includes it are in another section, and [Setup] directives, its own and those of the files
// it includes, read in the section of the line that includes it.
TEST(IncludedFiles, WhatAFileBrings) {
  const FilesInMemory disk{{
      {"C:\\p\\s\\names.iss", "#define A 1\nOutputBaseFilename=x\n"},
      {"C:\\p\\s\\output.iss", "[Setup]\nUninstallable=no\n#include \"names.iss\"\n[Files]\n"},
  }};
  const ClassifiedScript script(
      "#include \"names.iss\"\n[Setup]\n#include \"names.iss\"\n[Files]\n#include \"output.iss\"\n");
  const IncludedFiles files(script, SCRIPT, disk.reader());
  const IncludedFile& names = *files.at(0)->file;
  const IncludedFile& output = *files.at(4)->file;
  // Its lines before a section header are in the section that includes it.
  EXPECT_EQ(files.at(2)->file, &names);
  EXPECT_FALSE(names.sections);
  EXPECT_TRUE(names.setup_keys.empty());
  EXPECT_THAT(names.head_setup_keys, ElementsAre("outputbasefilename"));
  EXPECT_TRUE(output.sections);
  EXPECT_THAT(output.setup_keys, ElementsAre("outputbasefilename", "uninstallable"));
  EXPECT_TRUE(output.all_read);
  EXPECT_TRUE(output.setup_keys_known);
  // Directives the preprocessor makes: which ones only it can tell. A value it makes is no such.
  for (const char* made : {"#emit \"AppVersion=1\"\n", "# = \"AppVersion=1\"\n",
                           "{#Name}=x\n", "{#Line}\n", "#expr SetSetupSetting(\"AppId\", \"x\")\n"}) {
    SCOPED_TRACE(made);
    const FilesInMemory by_expression{{{"C:\\p\\s\\made.iss", std::string("AppName={#N}\n") + made}}};
    const ClassifiedScript setup("[Setup]\n#include \"made.iss\"\n");
    const IncludedFiles made_files(setup, SCRIPT, by_expression.reader());
    const IncludedFile& made_file = *first(setup, made_files).file;
    EXPECT_FALSE(made_file.head_setup_keys_known);
    EXPECT_THAT(made_file.head_setup_keys, ::testing::Contains("appname"));
  }
}

TEST(IncludedFiles, FilesThatCannotBeRead) {
  const ClassifiedScript script("#include \"a.iss\"\n");
  {
    IncludeReader refusing = FilesInMemory{{{"C:\\p\\s\\a.iss", ""}}}.reader();
    refusing.read = [](const std::string& path, std::uint64_t) -> std::string {
      throw OsError("Could not read " + path + ": it is a named pipe, not a file.");
    };
    const IncludedFiles files(script, SCRIPT, refusing);
    EXPECT_EQ(first(script, files).unread,
              "could not read C:\\p\\s\\a.iss: it is a named pipe, not a file");
  }
  {
    const FilesInMemory disk{{{"C:\\p\\s\\a.iss", std::string(MAX_INCLUDED_FILE_BYTES + 1, ';')}}};
    const IncludedFiles files(script, SCRIPT, disk.reader());
    EXPECT_EQ(first(script, files).unread,
              "could not read C:\\p\\s\\a.iss: it is larger than 16 MB, the most this program reads");
  }
  {
    const FilesInMemory disk{{{"C:\\p\\s\\a.iss", "#define A 1\n"}}};
    const IncludedFiles files(script, "", disk.reader());
    EXPECT_EQ(first(script, files).unread,
              "the import was not told where the script is, so it could not look for the file");
    EXPECT_TRUE(disk.asked->empty());
  }
  {
    const IncludedFiles files(script, SCRIPT, {});
    EXPECT_EQ(first(script, files).unread,
              "the import was given the script's text alone, with no way to read the files it "
              "includes");
  }
}

// Files that name the next one twice, forty deep: each is read once, and what the script's line
// does is read once per file, not once per way to it.
TEST(IncludedFiles, AFileReachedInManyWaysIsReadOnce) {
  FilesInMemory disk;
  for (int k = 0; k < 40; ++k)
    disk.files["C:\\p\\s\\f" + std::to_string(k) + ".iss"] =
        "#define N" + std::to_string(k) + "\n#include \"f" + std::to_string(k + 1) +
        ".iss\"\n#include \"f" + std::to_string(k + 1) + ".iss\"\n";
  disk.files["C:\\p\\s\\f40.iss"] = "#define Last\n";
  const ClassifiedScript script("#include \"f0.iss\"\n{#Last}\n");
  const IncludedFiles files(script, SCRIPT, disk.reader());
  EXPECT_EQ(disk.asked->size(), 41u);
  EXPECT_TRUE(first(script, files).all_read());
  const ScriptNames names(script, &files);
  EXPECT_EQ(names.uses.size(), 42u);  // N0 to N39 and Last defined on line 0, Last read on line 1
}

// Files including one another without end, each a new file, are followed only so far.
TEST(IncludedFiles, IncludesWithoutEndStop) {
  IncludeReader endless;
  endless.find = [](const std::string& folder, const std::string& name) {
    return FoundInclude{FoundInclude::Outcome::file, folder + "\\" + name, {}, {}};
  };
  endless.read = [](const std::string& path, std::uint64_t) {
    return "#include \"" + path.substr(path.rfind('\\') + 1) + "x\"\n";
  };
  const ClassifiedScript script("#include \"x\"\n");
  const IncludedFiles files(script, SCRIPT, endless);
  const Inclusion& top = first(script, files);
  EXPECT_FALSE(top.all_read());
  // The last file read holds the line not followed.
  const Inclusion* inclusion = &top;
  std::size_t depth = 0;
  while (inclusion->file) {
    inclusion = inclusion->file->at(0);
    ++depth;
  }
  EXPECT_EQ(depth, 64u);
  EXPECT_EQ(inclusion->unread,
            "the files include one another more than 64 deep, as far as the import follows them");
}

}  // namespace
}  // namespace vellumark
