; A name built from what [Setup] says, defined after it: shortcut and registry key read it.
[Setup]
AppName=Setup Setting After Setup
AppVersion=1.0
DefaultDirName={autopf}\Setup Setting After Setup

#define Title SetupSetting("AppName") + " " + SetupSetting("AppVersion")

[Icons]
Name: "{group}\{#Title}"; Filename: "{app}\app.exe"

[Registry]
Root: HKCU; Subkey: "Software\{#Title}"; ValueType: string; ValueName: "Path"; ValueData: "{app}"
