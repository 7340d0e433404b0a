; A name defined in [Code] on both branches of a condition, used by the [Run] after it.
[Setup]
AppName=Define In Code Condition
AppVersion=1.0
DefaultDirName={autopf}\Define In Code Condition

[Files]
Source: "app.exe"; DestDir: "{app}"
Source: "helper.exe"; DestDir: "{app}"

[Code]
#ifdef Portable
  #define Starter "helper.exe"
#else
  #define Starter "app.exe"
#endif
function InitializeSetup: Boolean;
begin
  Result := True;
end;

[Run]
Filename: "{app}\{#Starter}"; Flags: nowait postinstall
