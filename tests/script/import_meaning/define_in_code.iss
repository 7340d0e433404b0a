; A name defined in [Code], which stands before the [Run] entry that uses it.
[Setup]
AppName=Define In Code
AppVersion=1.0
DefaultDirName={autopf}\Define In Code

[Files]
Source: "app.exe"; DestDir: "{app}"
Source: "helper.exe"; DestDir: "{app}"

[Code]
#define Helper "helper.exe"
function HelperWanted: Boolean;
begin
  Result := FileExists(ExpandConstant('{app}\{#Helper}'));
end;

[Run]
Filename: "{app}\{#Helper}"; Check: HelperWanted
