; A condition opened in [Code] that goes on over a [Files] and a [Run] entry.
[Setup]
AppName=Code Condition Spans Sections
AppVersion=1.0
DefaultDirName={autopf}\Code Condition Spans Sections

[Files]
Source: "app.exe"; DestDir: "{app}"

[Code]
function InitializeSetup: Boolean;
begin
  Result := True;
end;
#ifdef WITH_HELPER
function HelperWanted: Boolean;
begin
  Result := True;
end;

[Files]
Source: "helper.exe"; DestDir: "{app}"; Check: HelperWanted

[Run]
Filename: "{app}\helper.exe"; Parameters: "--register"
#endif
