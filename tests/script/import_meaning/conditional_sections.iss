; A condition around a section header: the [Code] exists only in a "Light" build, and the
; sections after the condition are in every build.
[Setup]
AppName=Conditional Sections
AppVersion=1.0
DefaultDirName={autopf}\Conditional Sections

[Run]
Filename: "{app}\app.exe"; Flags: nowait postinstall
#ifdef Light
[Code]
function InitializeSetup: Boolean;
begin
  Result := True;
end;
#endif

[Files]
Source: "app.exe"; DestDir: "{app}"

[UninstallDelete]
Type: files; Name: "{app}\app.log"
