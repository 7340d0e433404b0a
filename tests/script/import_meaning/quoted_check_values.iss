; Check values in double quotes because they hold a semicolon, as written or from an expression.
#define Parts "docs;help"

[Setup]
AppName=Quoted Check Values
AppVersion=1.0
DefaultDirName={autopf}\Quoted Check Values

[Files]
Source: "main.txt"; DestDir: "{app}"; Check: "ShouldInstall('main;core')"
Source: "docs.txt"; DestDir: "{app}"; Check: "ShouldInstall('{#Parts}')"

[Run]
Filename: "{app}\main.txt"; Flags: shellexec postinstall; Check: "ShouldInstall('run;open')"

[Code]
function ShouldInstall(Parts: String): Boolean;
begin
  Result := Pos(';', Parts) > 0;
end;
