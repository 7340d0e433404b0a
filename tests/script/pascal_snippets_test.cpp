/*
 * Checks the Pascal snippet table through its two calls: snippet_names gives the eight names in
 * table order as a fresh copy, and get_snippet gives each stored text, which ends in a single LF
 * and holds no CR. Lookup by name is exact, and a name not in the table throws MissingKeyError
 * whose message contains that name.
 */
#include "script/pascal_snippets.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace vellumark {
namespace {

TEST(PascalSnippets, NamesInTableOrderAndACopy) {
  auto names = snippet_names();
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names.front(), "InitializeSetup function");
  EXPECT_EQ(names.back(), "Write to the installer log");
  // Clearing the returned vector must leave the next call's result whole, so each caller gets its
  // own copy.
  names.clear();
  EXPECT_EQ(snippet_names().size(), 8u);
}

TEST(PascalSnippets, EveryTextIsWholeLfLines) {
  for (const auto& name : snippet_names()) {
    SCOPED_TRACE(name);
    const std::string& text = get_snippet(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.substr(text.size() - 2), "\n\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
  }
}

TEST(PascalSnippets, TextsAsStored) {
  EXPECT_EQ(get_snippet("Write to the installer log"), "Log('Custom installer message');\n");
  EXPECT_EQ(get_snippet("Check whether file exists"),
            "if FileExists(ExpandConstant('{app}\\MyProgram.exe')) then\n"
            "begin\n"
            "  { The file exists. }\n"
            "end;\n");
  EXPECT_EQ(get_snippet("Install step event"),
            "procedure CurStepChanged(CurStep: TSetupStep);\n"
            "begin\n"
            "  if CurStep = ssPostInstall then\n"
            "  begin\n"
            "    { Run post-install code here. }\n"
            "  end;\n"
            "end;\n");
}

TEST(PascalSnippets, UnknownNameIsAMissingKey) {
  // A case change, a trailing blank, the empty name and an unknown name all miss, so matching is
  // exact.
  for (const char* name : {"initializesetup function", "InitializeSetup function ", "", "Nope"}) {
    SCOPED_TRACE(name);
    try {
      get_snippet(name);
      ADD_FAILURE() << "no error";
    } catch (const MissingKeyError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vellumark
