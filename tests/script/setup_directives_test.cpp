// Every [Setup] directive the compiler knows comes through an import: the generated script gives
// it as the script did (kept as written, or mapped to its field and written from there), or the
// report names it with what the generated script does instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/text.h"
#include "script/iss_generator.h"
#include "script/iss_importer.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

// The directives of Inno Setup 6.4, as its documentation lists them on the page of the [Setup]
// section (obsolete ones included) and as its compiler names them (ISCmplr.dll), each with a
// value of its kind.
const std::pair<const char*, const char*> DIRECTIVES[] = {
    // Compiler-related
    {"ASLRCompatible", "no"}, {"Compression", "zip/9"}, {"CompressionThreads", "2"},
    {"DEPCompatible", "no"}, {"DiskClusterSize", "2048"}, {"DiskSliceSize", "max"},
    {"DiskSpanning", "yes"}, {"Encryption", "yes"}, {"EncryptionKeyDerivation", "pbkdf2/220000"},
    {"InternalCompressLevel", "fast"}, {"LZMAAlgorithm", "1"}, {"LZMABlockSize", "4096"},
    {"LZMADictionarySize", "65536"}, {"LZMAMatchFinder", "BT"}, {"LZMANumBlockThreads", "2"},
    {"LZMANumFastBytes", "128"}, {"LZMAUseSeparateProcess", "yes"},
    {"MergeDuplicateFiles", "no"}, {"MissingMessagesWarning", "no"},
    {"MissingRunOnceIdsWarning", "no"}, {"NotRecognizedMessagesWarning", "no"},
    {"Output", "no"}, {"OutputBaseFilename", "table-setup"}, {"OutputDir", "dist"},
    {"OutputManifestFile", "manifest.txt"}, {"ReserveBytes", "1024"},
    {"SignedUninstaller", "yes"}, {"SignedUninstallerDir", "signed"},
    {"SignTool", "mytool"}, {"SignToolMinimumTimeBetween", "1000"},
    {"SignToolRetryCount", "5"}, {"SignToolRetryDelay", "100"}, {"SignToolRunMinimized", "yes"},
    {"SlicesPerDisk", "2"}, {"SolidCompression", "yes"}, {"SourceDir", "src"},
    {"TerminalServicesAware", "no"}, {"UsedUserAreasWarning", "no"}, {"UseSetupLdr", "no"},
    {"VersionInfoCompany", "Example Ltd"}, {"VersionInfoCopyright", "(c) Example"},
    {"VersionInfoDescription", "Table setup"}, {"VersionInfoOriginalFileName", "setup.exe"},
    {"VersionInfoProductName", "Table"}, {"VersionInfoProductTextVersion", "1.0 beta"},
    {"VersionInfoProductVersion", "1.0.0.0"}, {"VersionInfoTextVersion", "1.0 beta"},
    {"VersionInfoVersion", "1.0.0.0"},
    // Installer-related, functional
    {"AllowCancelDuringInstall", "no"}, {"AllowNetworkDrive", "no"}, {"AllowNoIcons", "yes"},
    {"AllowRootDirectory", "yes"}, {"AllowUNCPath", "no"}, {"AlwaysRestart", "yes"},
    {"AlwaysShowComponentsList", "no"}, {"AlwaysShowDirOnReadyPage", "yes"},
    {"AlwaysShowGroupOnReadyPage", "yes"}, {"AlwaysUsePersonalGroup", "yes"},
    {"AppendDefaultDirName", "no"}, {"AppendDefaultGroupName", "no"},
    {"AppComments", "A comment"}, {"AppContact", "Help desk"}, {"AppId", "{{TABLE-ID}"},
    {"AppModifyPath", "{app}\\modify.exe"}, {"AppMutex", "TableMutex"}, {"AppName", "Table"},
    {"AppPublisher", "Example Ltd"}, {"AppPublisherURL", "https://example.com"},
    {"AppReadmeFile", "{app}\\readme.txt"}, {"AppSupportPhone", "555 0100"},
    {"AppSupportURL", "https://example.com/help"}, {"AppUpdatesURL", "https://example.com/new"},
    {"AppVerName", "Table 1.0"}, {"AppVersion", "1.0"}, {"ArchitecturesAllowed", "x64compatible"},
    {"ArchitecturesInstallIn64BitMode", "x64compatible"}, {"ChangesAssociations", "yes"},
    {"ChangesEnvironment", "yes"}, {"CloseApplications", "force"},
    {"CloseApplicationsFilter", "*.exe"}, {"CreateAppDir", "no"}, {"CreateUninstallRegKey", "no"},
    {"DefaultDialogFontName", "Tahoma"}, {"DefaultDirName", "{autopf}\\Table"},
    {"DefaultGroupName", "Table"}, {"DefaultUserInfoName", "{sysuserinfoname}"},
    {"DefaultUserInfoOrg", "{sysuserinfoorg}"}, {"DefaultUserInfoSerial", "123"},
    {"DirExistsWarning", "no"}, {"DisableDirPage", "yes"}, {"DisableFinishedPage", "yes"},
    {"DisableProgramGroupPage", "yes"}, {"DisableReadyMemo", "yes"}, {"DisableReadyPage", "yes"},
    {"DisableStartupPrompt", "no"}, {"DisableWelcomePage", "no"},
    {"EnableDirDoesntExistWarning", "yes"}, {"ExtraDiskSpaceRequired", "1048576"},
    {"InfoAfterFile", "after.txt"}, {"InfoBeforeFile", "before.txt"},
    {"LanguageDetectionMethod", "locale"}, {"LicenseFile", "license.txt"},
    {"MinVersion", "6.1sp1"}, {"OnlyBelowVersion", "10.0"}, {"Password", "secret"},
    {"PrivilegesRequired", "lowest"}, {"PrivilegesRequiredOverridesAllowed", "dialog"},
    {"RestartApplications", "no"}, {"RestartIfNeededByRun", "no"}, {"SetupLogging", "yes"},
    {"SetupMutex", "TableSetupMutex"}, {"ShowLanguageDialog", "no"},
    {"ShowUndisplayableLanguages", "yes"}, {"TimeStampRounding", "0"},
    {"TimeStampsInUTC", "yes"}, {"TouchDate", "2024-01-31"}, {"TouchTime", "12:00"},
    {"Uninstallable", "no"}, {"UninstallDisplayIcon", "{app}\\table.exe"},
    {"UninstallDisplayName", "Table"}, {"UninstallDisplaySize", "1048576"},
    {"UninstallFilesDir", "{app}\\uninstall"}, {"UninstallLogging", "yes"},
    {"UninstallLogMode", "new"}, {"UninstallRestartComputer", "yes"},
    {"UpdateUninstallLogAppName", "no"}, {"UsePreviousAppDir", "no"}, {"UsePreviousGroup", "no"},
    {"UsePreviousLanguage", "no"}, {"UsePreviousPrivileges", "no"},
    {"UsePreviousSetupType", "no"}, {"UsePreviousTasks", "no"}, {"UsePreviousUserInfo", "no"},
    {"UserInfoPage", "yes"},
    // Installer-related, cosmetic
    {"AppCopyright", "(c) Example"}, {"FlatComponentsList", "no"}, {"SetupIconFile", "table.ico"},
    {"ShowComponentSizes", "no"}, {"ShowTasksTreeLines", "yes"},
    {"WizardImageAlphaFormat", "premultiplied"}, {"WizardImageFile", "wizard.bmp"},
    {"WizardImageStretch", "no"}, {"WizardResizable", "no"}, {"WizardSizePercent", "120"},
    {"WizardSmallImageFile", "small.bmp"}, {"WizardStyle", "modern"},
    // Obsolete
    {"AlwaysCreateUninstallIcon", "yes"}, {"BackColor", "clBlue"}, {"BackColor2", "clBlack"},
    {"BackColorDirection", "toptobottom"}, {"BackSolid", "no"}, {"DisableAppendDir", "no"},
    {"DontMergeDuplicateFiles", "no"}, {"MessagesFile", "compiler:Default.isl"},
    {"UninstallIconFile", "uninst.ico"}, {"UninstallIconName", "Uninstall"},
    {"UninstallStyle", "modern"}, {"WindowResizable", "yes"}, {"WindowShowCaption", "yes"},
    {"WindowStartMaximized", "yes"}, {"WindowVisible", "no"},
    {"WizardImageBackColor", "clWhite"}, {"WizardSmallImageBackColor", "clWhite"},
};

// The values the lines of [Setup] of `script` give `key` (any letter case).
std::vector<std::string> setup_values(const std::string& script, std::string_view key) {
  // Section headers turn in_setup on and off, and only lines inside [Setup] that hold a '=' count.
  // Every match is collected, so a directive written twice yields two values, and one never
  // written yields an empty vector.
  std::vector<std::string> values;
  bool in_setup = false;
  for (const std::string_view raw : split_line_views(script)) {
    const std::string_view line = trim_view(raw);
    // Any bracketed line longer than two characters is a header, so "[Files]" ends the [Setup]
    // span. "[]" is not a header and is then checked for '='.
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      in_setup = iequals(line, "[Setup]");
      continue;
    }
    // The split happens at the first '=', so "Password=a=b" gives the key "Password" and the value
    // "a=b".
    const auto eq = line.find('=');
    if (in_setup && eq != std::string_view::npos && iequals(trim_view(line.substr(0, eq)), key))
      values.emplace_back(trim_view(line.substr(eq + 1)));
  }
  return values;
}

// Each directive goes alone into an otherwise minimal [Setup]. That [Setup] is imported and
// generated again, and the result is read back for that key.
TEST(SetupDirectives, EachIsGivenAsTheScriptGaveItOrNamedInTheReport) {
  // These three lines give each test script a name, a version and a default directory.
  const std::string identity = "AppName=Table\nAppVersion=1.0\nDefaultDirName={autopf}\\Table\n";
  for (const auto& [key, value] : DIRECTIVES) {
    SCOPED_TRACE(key);
    const std::string line = std::string(key) + "=" + value;
    // When the directive under test is one of the three, e.g. "AppName", its "AppName=" is found
    // here and the identity lines are left out, so the script does not set it twice.
    const bool own_identity = identity.find(std::string(key) + "=") != std::string::npos;
    const auto [project, report] =
        import_iss_bytes("[Setup]\n" + (own_identity ? "" : identity) + line + "\n");
    const std::vector<std::string> given = setup_values(generate(project), key);
    // The directive must appear exactly once with the exact text written. A second line, or "yes"
    // written back as "1", does not count.
    const bool as_written = given.size() == 1 && given.front() == value;
    // Any mention of the key anywhere in the summary counts.
    const bool named = report.summary().find(key) != std::string::npos;
    // A directive that was written back in another form fails, even if the report names it. So
    // does one that is missing from the script without being named. The message shows what was
    // written back and the whole summary.
    EXPECT_TRUE(as_written || (given.empty() && named))
        << "the generated script gives " << join(given, ", ") << "\n"
        << report.summary();
  }
}

// The table holds every directive the compiler itself knows: its names for them are in its
// library, each with "ss" before it.
TEST(SetupDirectives, TheTableHoldsEveryDirectiveTheCompilerKnows) {
  // The compiler's library is read from beside its executable as raw bytes.
  VELLUMARK_REQUIRE_ISCC();
  const std::string library = testing::read_file(testing::iscc_exe().parent_path() / "ISCmplr.dll");
  std::set<std::string> known;
  // Names are lowercased here and below, so letter case never decides a match.
  for (const auto& [key, value] : DIRECTIVES) known.insert(to_lower(key));
  // Names of the same form that name the steps of Setup (CurStepChanged), not directives.
  const std::set<std::string> steps = {"preinstall", "install", "postinstall", "done"};
  // Only ASCII letters and digits count as word characters, not underscores.
  const auto word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  std::size_t found = 0;
  // Each search resumes one byte past the last hit, so overlapping hits such as "sss" are each
  // tried.
  for (std::size_t at = library.find("ss"); at != std::string::npos; at = library.find("ss", at + 1)) {
    // A candidate needs a non-word byte before "ss" and a capital letter after it. "ssAppName"
    // qualifies, while "classAppName" does not, because 'a' precedes its "ss".
    if (at == 0 || word(library[at - 1]) || at + 2 >= library.size() ||
        library[at + 2] < 'A' || library[at + 2] > 'Z')
      continue;
    // The name runs over word characters up to the first other byte.
    std::size_t end = at + 2;
    while (end < library.size() && word(library[end])) ++end;
    const std::string name = to_lower(library.substr(at + 2, end - at - 2));
    // The names stand in the library's type information as short strings: a byte that holds
    // the length comes first.
    if (static_cast<unsigned char>(library[at - 1]) != end - at || steps.contains(name)) continue;
    ++found;
    // Each name found must appear in DIRECTIVES, compared in lowercase.
    EXPECT_TRUE(known.contains(name)) << name;
  }
  // A floor on how many names were found makes sure a scan that matches nothing does not pass with
  // no checks at all.
  EXPECT_GT(found, 100u);
}

}  // namespace
}  // namespace vellumark
