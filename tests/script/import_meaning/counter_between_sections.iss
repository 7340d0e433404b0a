; A counter that each section reads and then counts on.
#define Count 1

[Setup]
AppName=Counter Between Sections
AppVersion=1.0
DefaultDirName={autopf}\Counter Between Sections

[Run]
Filename: "{app}\step{#Count}.exe"; Flags: nowait
#expr Count++

[Icons]
Name: "{group}\Step {#Count}"; Filename: "{app}\app.exe"
#expr Count++

[Files]
Source: "app.exe"; DestDir: "{app}"; DestName: "step{#Count}.exe"
