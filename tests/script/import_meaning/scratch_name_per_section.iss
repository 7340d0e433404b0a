; One scratch name given again above each section header, the sections in an order of their own:
; each section reads the value given just above it.
[Setup]
AppName=Scratch Name Per Section
AppVersion=1.0
DefaultDirName={autopf}\Scratch Name Per Section

#define Item "app"
[Files]
Source: "{#Item}.exe"; DestDir: "{app}"

#define Item "Software\Scratch Name Per Section"
[Registry]
Root: HKCU; Subkey: "{#Item}"; ValueType: string; ValueName: "Path"; ValueData: "{app}"

#define Item "Scratch Name Per Section"
[Icons]
Name: "{group}\{#Item}"; Filename: "{app}\app.exe"

#define Item "app.exe"
[Run]
Filename: "{app}\{#Item}"; Flags: nowait postinstall
