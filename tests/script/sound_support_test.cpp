/*
 * Checks the [Code] block and [Files] lines that generate() writes for a project's installer
 * launch and complete sounds, and checks the helpers _generated_sound_code, _pascal_quote and
 * _sound_basename. HEAD, TAIL and the two procedure builders rebuild the expected block piece by
 * piece, so each test states which procedures a project should get. sound_project gives projects
 * that differ only in their sounds, and after_setup cuts away everything up to the end of [Setup].
 * Most tests compare whole texts, so any change in spacing, order or quoting fails them.
 */
#include <gtest/gtest.h>

#include "platform/text.h"
#include "script/iss_generator.h"

namespace vellumark {
namespace {

// Every non-empty block opens with these 15 lines. VMKPlayWave plays a file only if it exists
// under {tmp}, so each procedure extracts the file first.
const char* const HEAD =
    "{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }\n"
    "const\n"
    "  VMK_SND_ASYNC = $0001;\n"
    "  VMK_SND_NODEFAULT = $0002;\n"
    "  VMK_SND_FILENAME = $00020000;\n"
    "\n"
    "function VMKPlaySound(pszSound: string; hmod: THandle; fdwSound: DWORD): BOOL;\n"
    "  external 'PlaySoundW@winmm.dll stdcall';\n"
    "\n"
    "procedure VMKPlayWave(const FileName: string);\n"
    "begin\n"
    "  if FileExists(ExpandConstant('{tmp}\\' + FileName)) then\n"
    "    VMKPlaySound(ExpandConstant('{tmp}\\' + FileName), 0,\n"
    "      VMK_SND_FILENAME or VMK_SND_ASYNC or VMK_SND_NODEFAULT);\n"
    "end;\n";

// `q` is already a quoted Pascal literal with its quotes, e.g. "'Start.wav'". With its leading
// empty line, the procedure adds 7 lines.
std::string launch_procedure(const std::string& q) {
  return "\n"
         "<event('InitializeWizard')>\n"
         "procedure VMKInstallerLaunchSound;\n"
         "begin\n"
         "  ExtractTemporaryFile(" + q + ");\n"
         "  VMKPlayWave(" + q + ");\n"
         "end;\n";
}

// Adds 10 lines, and plays only when the wizard reaches wpFinished.
std::string complete_procedure(const std::string& q) {
  return "\n"
         "<event('CurPageChanged')>\n"
         "procedure VMKInstallerCompleteSound(CurPageID: Integer);\n"
         "begin\n"
         "  if CurPageID = wpFinished then\n"
         "  begin\n"
         "    ExtractTemporaryFile(" + q + ");\n"
         "    VMKPlayWave(" + q + ");\n"
         "  end;\n"
         "end;\n";
}

const char* const TAIL = "\n{ VMK_GENERATED_SOUND_SUPPORT_END }";

// Clearing the languages and turning off the desktop shortcut leaves a script in which, as the
// expected texts show, [Files] and [Code] follow [Setup] directly.
Project sound_project(std::string launch, std::string complete) {
  Project p;
  p.app_id = "{{GUID}}";
  p.languages.clear();
  p.create_desktop_shortcut = false;
  p.installer_launch_sound = std::move(launch);
  p.installer_complete_sound = std::move(complete);
  return p;
}

// The first empty line after "[Setup]\n" ends that section. The cut starts at end + 1 and keeps
// one "\n", so expected texts begin "\n[". If no empty line follows, the result is empty.
std::string after_setup(const Project& p) {
  const std::string text = generate(p);
  const size_t end = text.find("\n\n", text.find("[Setup]\n"));
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

TEST(SoundSupport, BothSoundsGiveTheWholeBlock) {
  Project p = sound_project("C:\\Media\\Start.wav", "C:\\Media\\Done.wav");
  const std::string block = _generated_sound_code(p);
  EXPECT_EQ(block, HEAD + launch_procedure("'Start.wav'") + complete_procedure("'Done.wav'") + TAIL);
  // 15 head lines + 7 launch + 10 complete + 2 tail lines (the empty line and the END marker) give
  // 34.
  EXPECT_EQ(split_lines(block).size(), 34u);
  // The block has no trailing newline. The "\n" after it in [Code] is added by the generator.
  EXPECT_EQ(block.back(), '}');

  // [Files] keeps each full source path with dontcopy noencryption, while the procedures name only
  // the base name that ExtractTemporaryFile finds.
  EXPECT_EQ(after_setup(p),
            "\n[Files]\n"
            "Source: \"C:\\Media\\Start.wav\"; Flags: dontcopy noencryption\n"
            "Source: \"C:\\Media\\Done.wav\"; Flags: dontcopy noencryption\n"
            "\n[Code]\n" + block + "\n");
}

TEST(SoundSupport, OneSoundGivesItsProcedureOnly) {
  Project p = sound_project("", "D:/snd/done.wav");
  const std::string block = _generated_sound_code(p);
  EXPECT_EQ(block, HEAD + complete_procedure("'done.wav'") + TAIL);
  // Without the launch procedure: 15 + 10 + 2 = 27 lines.
  EXPECT_EQ(split_lines(block).size(), 27u);
  EXPECT_EQ(after_setup(p),
            "\n[Files]\nSource: \"D:/snd/done.wav\"; Flags: dontcopy noencryption\n\n[Code]\n" + block +
                "\n");

  p = sound_project("start.wav", "");
  EXPECT_EQ(_generated_sound_code(p), HEAD + launch_procedure("'start.wav'") + TAIL);
  // Without the complete procedure: 15 + 7 + 2 = 24 lines.
  EXPECT_EQ(split_lines(_generated_sound_code(p)).size(), 24u);
}

TEST(SoundSupport, SoundFileLinesComeFirstInFilesAndOncePerPath) {
  // Same path twice: one line, both procedures.
  Project p = sound_project("C:\\s.wav", "C:\\s.wav");
  // The sound lines come before the project's own files in [Files].
  p.files = {FileEntry{.source = "app.exe"}};
  EXPECT_TRUE(starts_with(after_setup(p),
            "\n[Files]\nSource: \"C:\\s.wav\"; Flags: dontcopy noencryption\n"
            "Source: \"app.exe\"; DestDir: \"{app}\"; Flags: ignoreversion\n\n[Code]\n"
            "{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }"));
  EXPECT_EQ(_generated_sound_code(p), HEAD + launch_procedure("'s.wav'") + complete_procedure("'s.wav'") + TAIL);

  // Two paths with one base name: two lines, both procedures naming it. Letter case makes
  // paths differ.
  p = sound_project("C:\\a\\x.wav", "C:\\b\\x.wav");
  EXPECT_NE(after_setup(p).find("[Files]\nSource: \"C:\\a\\x.wav\"; Flags: dontcopy noencryption\n"
                                "Source: \"C:\\b\\x.wav\"; Flags: dontcopy noencryption\n\n"),
            std::string::npos);
  EXPECT_EQ(_generated_sound_code(p), HEAD + launch_procedure("'x.wav'") + complete_procedure("'x.wav'") + TAIL);
  // Paths are compared with their letter case, so "S.wav" and "s.wav" give two lines.
  p = sound_project("C:\\S.wav", "C:\\s.wav");
  EXPECT_NE(after_setup(p).find("\"C:\\S.wav\"; Flags: dontcopy noencryption\nSource: \"C:\\s.wav\""),
            std::string::npos);
}

TEST(SoundSupport, QuotesAndBaseNames) {
  Project p = sound_project("C:\\Media\\Bob's start.wav", "");
  const auto lines = split_lines(_generated_sound_code(p));
  EXPECT_EQ(lines[19], "  ExtractTemporaryFile('Bob''s start.wav');");
  EXPECT_EQ(lines[20], "  VMKPlayWave('Bob''s start.wav');");
  EXPECT_EQ(_pascal_quote(""), "''");
  // Each of the two quotes is doubled to make four, and the surrounding pair adds two more, giving
  // six.
  EXPECT_EQ(_pascal_quote("''"), "''''''");

  struct Case {
    std::string path, base;
  };
  // The base name is what follows the last '\' or '/'. A ':' does not split, so "C:launch.wav"
  // stays whole, and a trailing separator leaves an empty name.
  for (const Case& c : {Case{"C:\\a\\b.wav", "b.wav"}, Case{"a/b\\c.wav", "c.wav"}, Case{"x.wav", "x.wav"},
                        Case{"C:launch.wav", "C:launch.wav"}, Case{"C:\\snd\\", ""}, Case{"snd/", ""},
                        Case{"", ""}}) {
    EXPECT_EQ(_sound_basename(c.path), c.base) << c.path;
  }
}

TEST(SoundSupport, SoundWithoutBaseNameStillPacksItsFile) {
  // A sound whose base name is empty gets no procedure but still gets its [Files] line.
  Project p = sound_project("C:\\snd\\", "C:\\done.wav");
  EXPECT_EQ(_generated_sound_code(p), HEAD + complete_procedure("'done.wav'") + TAIL);
  p = sound_project("C:\\snd\\", "");
  // With no procedure left, the block is empty and no [Code] section is written at all.
  EXPECT_EQ(_generated_sound_code(p), "");
  EXPECT_EQ(after_setup(p), "\n[Files]\nSource: \"C:\\snd\\\"; Flags: dontcopy noencryption\n");
}

TEST(SoundSupport, UserCodeFollowsAfterOneEmptyLine) {
  Project p = sound_project("a.wav", "");
  // The user's leading and trailing empty lines are dropped. The user code then follows the block
  // after exactly one empty line and ends with a single "\n".
  p.code_section = "\n\nprocedure X;\nbegin\nend;\n\n";
  EXPECT_EQ(after_setup(p), "\n[Files]\nSource: \"a.wav\"; Flags: dontcopy noencryption\n\n[Code]\n" +
                                _generated_sound_code(p) + "\n\nprocedure X;\nbegin\nend;\n");
  EXPECT_NE(generate(p).find("{ VMK_GENERATED_SOUND_SUPPORT_END }\n\nprocedure X;"), std::string::npos);

  // Without sounds, [Code] holds only the user's code.
  p = sound_project("", "");
  p.code_section = "procedure X;";
  EXPECT_EQ(after_setup(p), "\n[Code]\nprocedure X;\n");
}

}  // namespace
}  // namespace vellumark
