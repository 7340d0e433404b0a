/*
 * Holds a fixed, ordered table of named Pascal Script snippets and answers two questions about it:
 * which names exist, and what text belongs to a given name. Both functions read the same static
 * table and keep no other state.
 */
#include "script/pascal_snippets.h"

#include "platform/errors.h"

namespace vellumark {

// Table order is the listing order. Lookups return the first entry with a matching name, so a
// repeated name would hide its later text.
const std::vector<std::pair<std::string, std::string>> PASCAL_SNIPPETS = {
    {"InitializeSetup function",
     "function InitializeSetup(): Boolean;\n"
     "begin\n"
     "  Result := True;\n"
     "end;\n"},
    {"InitializeWizard procedure",
     "procedure InitializeWizard();\n"
     "begin\n"
     "  { Add custom wizard initialization here. }\n"
     "end;\n"},
    {"Next button validation",
     "function NextButtonClick(CurPageID: Integer): Boolean;\n"
     "begin\n"
     "  Result := True;\n"
     "  { Set Result to False to keep the user on the current page. }\n"
     "end;\n"},
    {"Install step event",
     "procedure CurStepChanged(CurStep: TSetupStep);\n"
     "begin\n"
     "  if CurStep = ssPostInstall then\n"
     "  begin\n"
     "    { Run post-install code here. }\n"
     "  end;\n"
     "end;\n"},
    {"Uninstall step event",
     "procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);\n"
     "begin\n"
     "  if CurUninstallStep = usPostUninstall then\n"
     "  begin\n"
     "    { Run post-uninstall code here. }\n"
     "  end;\n"
     "end;\n"},
    {"Confirmation message",
     "if MsgBox('Continue?', mbConfirmation, MB_YESNO) = IDNO then\n"
     "begin\n"
     "  Exit;\n"
     "end;\n"},
    {"Check whether file exists",
     "if FileExists(ExpandConstant('{app}\\MyProgram.exe')) then\n"
     "begin\n"
     "  { The file exists. }\n"
     "end;\n"},
    {"Write to the installer log", "Log('Custom installer message');\n"},
};

// Copies each name in turn; reserving the table's size first means the loop never reallocates.
std::vector<std::string> snippet_names() {
  std::vector<std::string> names;
  names.reserve(PASCAL_SNIPPETS.size());
  for (const auto& [name, text] : PASCAL_SNIPPETS) names.push_back(name);
  return names;
}

// Compares names exactly, one entry after another, so "initializesetup function" throws. The
// returned reference points into the static table.
const std::string& get_snippet(std::string_view name) {
  for (const auto& [key, text] : PASCAL_SNIPPETS) {
    if (key == name) return text;
  }
  throw MissingKeyError("No Pascal snippet named \"" + std::string(name) + "\"");
}

}  // namespace vellumark
