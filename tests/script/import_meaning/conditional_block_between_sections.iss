; A condition between [Files] and [Run] that holds a [Run] entry and a [Code] function: the
; runtime runs before the program, and its function calls one defined above it.
[Setup]
AppName=Conditional Block Between Sections
AppVersion=1.0
DefaultDirName={autopf}\Conditional Block Between Sections

[Code]
function RuntimeMissing: Boolean;
begin
  Result := True;
end;

[Files]
Source: "app.exe"; DestDir: "{app}"
Source: "vcredist.exe"; DestDir: "{tmp}"
#ifndef NO_RUNTIME
[Run]
Filename: "{tmp}\vcredist.exe"; Parameters: "/quiet"; Check: InstallRuntime
[Code]
function InstallRuntime: Boolean;
begin
  Result := RuntimeMissing;
end;
#endif

[Run]
Filename: "{app}\app.exe"; Flags: nowait postinstall
