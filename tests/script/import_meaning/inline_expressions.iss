; Inline expressions with quotes of their own inside quoted values.
#define MyAppName "Tom & Jerry"

[Setup]
AppName={#MyAppName}
AppVersion=1.0
DefaultDirName={autopf}\Inline Expressions

[Files]
Source: "app.exe"; DestDir: "{app}"

[Run]
Filename: "{app}\app.exe"; Description: "{cm:LaunchProgram,{#StringChange(MyAppName, "&", "&&")}}"; Flags: nowait postinstall skipifsilent
Filename: "{app}\app.exe"; Parameters: "--title ""{#StringChange(MyAppName, " ", "_")}"""; Flags: postinstall
