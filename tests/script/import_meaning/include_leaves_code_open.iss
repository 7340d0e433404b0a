; The last line of [Files] includes, by a name the import does not work out, a file that leaves
; the compiler in [Code]; the script's own [Code] follows. Nothing the generated script writes of
; its own may land in that [Code].
[Setup]
AppName=Code Include
AppVersion=1.0
DefaultDirName={autopf}\Code Include

[Files]
Source: "app.exe"; DestDir: "{app}"
#include AddBackslash(SourcePath) + "include_leaves_code_open_helpers.inc"

[Code]
function InitializeSetup(): Boolean;
begin
  Result := HelperReady();
end;
