/*
 * Tests that parse Windows path text into drive, root and parts, then check how the result is
 * written back, joined, collapsed and compared. Each test builds paths with WinPath::parse and
 * checks the str() form or one part. parse keeps ".." parts as they are, and only collapsed()
 * resolves them.
 */
#include "platform/win_path.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(WinPath, ParseAndNormalise) {
  struct Case {
    const char* text;
    const char* normalised;
    bool absolute;
  };
  // Forward slashes become backslashes. Doubled separators, "." parts and a trailing separator are
  // dropped, but ".." stays. A drive without a root ("C:file") or a root without a drive
  // ("\dir\file") is not absolute. Empty text becomes ".", and a bare share keeps a trailing
  // backslash.
  const Case cases[] = {
      {"C:\\Work\\App\\app.json", "C:\\Work\\App\\app.json", true},
      {"C:/Work/App/app.json", "C:\\Work\\App\\app.json", true},
      {"C:\\Work\\\\App\\.\\app.json\\", "C:\\Work\\App\\app.json", true},
      {"C:\\Work\\App\\..\\App\\app.json", "C:\\Work\\App\\..\\App\\app.json", true},
      {"\\dir\\file", "\\dir\\file", false},
      {"C:file", "C:file", false},
      {"c:\\", "c:\\", true},
      {"bin\\*.dll", "bin\\*.dll", false},
      {"./a//b/", "a\\b", false},
      {"", ".", false},
      {"\\\\server\\share\\dir\\f.txt", "\\\\server\\share\\dir\\f.txt", true},
      {"//server/share", "\\\\server\\share\\", true},
      {"..\\x", "..\\x", false},
  };
  for (const auto& c : cases) {
    const WinPath p = WinPath::parse(c.text);
    EXPECT_EQ(p.str(), c.normalised) << c.text;
    EXPECT_EQ(p.is_absolute(), c.absolute) << c.text;
  }
}

TEST(WinPath, PartsNameParentAndCollapse) {
  const WinPath p = WinPath::parse("C:\\a\\b\\..\\c.txt");
  EXPECT_EQ(p.drive(), "C:");
  EXPECT_TRUE(p.has_root());
  EXPECT_EQ(p.parts(), (std::vector<std::string>{"a", "b", "..", "c.txt"}));
  EXPECT_EQ(p.name(), "c.txt");
  EXPECT_EQ(p.parent().str(), "C:\\a\\b\\..");
  // Each ".." removes the part before it: b goes, leaving C:\a\c.txt.
  EXPECT_EQ(p.collapsed().str(), "C:\\a\\c.txt");
  // At the root a ".." has nothing to remove and is dropped.
  EXPECT_EQ(WinPath::parse("C:\\..\\x").collapsed().str(), "C:\\x");
  // In a relative path an unmatched ".." is kept: the first stays, a and its ".." cancel, and the
  // last stays, giving ..\..\b.
  EXPECT_EQ(WinPath::parse("..\\a\\..\\..\\b").collapsed().str(), "..\\..\\b");
  EXPECT_EQ(WinPath::parse("C:\\").name(), "");
}

TEST(WinPath, JoinFollowsWindowsRules) {
  const WinPath base = WinPath::parse("C:\\Work");
  EXPECT_EQ(base.join("App\\a.exe").str(), "C:\\Work\\App\\a.exe");
  // A name with its own drive and root replaces the base.
  EXPECT_EQ(base.join("D:\\Other").str(), "D:\\Other");
  // A rooted name without a drive keeps only the base's drive.
  EXPECT_EQ(base.join("\\Root\\x").str(), "C:\\Root\\x");
  // A drive-relative name on another drive is left as it is.
  EXPECT_EQ(base.join("D:rel").str(), "D:rel");
  // On the same drive, with any letter case, it joins the base, and the base's spelling of the
  // drive is kept.
  EXPECT_EQ(base.join("c:rel").str(), "C:\\Work\\rel");
  EXPECT_EQ(base.join("..\\x").collapsed().str(), "C:\\x");
}

TEST(WinPath, ComparisonIgnoresLetterCase) {
  const WinPath a = WinPath::parse("C:/Work/App/app.json");
  const WinPath b = WinPath::parse("c:\\work\\app\\APP.JSON");
  EXPECT_TRUE(a.same_as(b));
  EXPECT_FALSE(a.same_as(WinPath::parse("C:\\Work\\App\\..\\App\\app.json")));
  EXPECT_TRUE(a.starts_with(WinPath::parse("c:\\WORK")));
  // Parts are matched whole, so a partial name is no prefix.
  EXPECT_FALSE(a.starts_with(WinPath::parse("C:\\Wor")));
  EXPECT_FALSE(a.starts_with(WinPath::parse("D:\\Work")));
  EXPECT_FALSE(a.starts_with(WinPath::parse("Work")));
  EXPECT_EQ(a.parts_after(WinPath::parse("C:\\WORK")), (std::vector<std::string>{"App", "app.json"}));
  EXPECT_EQ(normalize_win_path("C:/x//y/"), "C:\\x\\y");
}

}  // namespace
}  // namespace vellumark
