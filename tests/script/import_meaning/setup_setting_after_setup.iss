; Names built from what [Setup] says, defined after it: after its directives, and inside the
; section that uses one. Shortcut and registry key read them.
[Setup]
AppName=Setup Setting After Setup
AppVersion=1.0
DefaultDirName={autopf}\Setup Setting After Setup

#define Title SetupSetting("AppName") + " " + SetupSetting("AppVersion")

[Icons]
Name: "{group}\{#Title}"; Filename: "{app}\app.exe"

[Registry]
#define Key "Software\" + SetupSetting("AppName")
Root: HKCU; Subkey: "{#Key}"; ValueType: string; ValueName: "Title"; ValueData: "{#Title}"
