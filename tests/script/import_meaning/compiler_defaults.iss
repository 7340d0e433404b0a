; What the script leaves out: architectures, style, compression, a task, ValueType, DestDir.
[Setup]
AppName=Compiler Defaults
AppVersion=1.0
DefaultDirName={autopf}\Compiler Defaults

[Files]
Source: "bin\*"; DestDir: "{app}"; Flags: recursesubdirs
Source: "readme.txt"; Flags: dontcopy

[Registry]
Root: HKCU; Subkey: "Software\Vellumark Fixture"; Flags: uninsdeletekey
