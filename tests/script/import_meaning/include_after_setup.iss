; An included file, read inside [Files], that sets [Setup] directives of its own.
[Setup]
AppName=Include After Setup
AppVersion=1.0
DefaultDirName={autopf}\Include After Setup

[Files]
Source: "app.exe"; DestDir: "{app}"
#include "include_after_setup_output.inc"
