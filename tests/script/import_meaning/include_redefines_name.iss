; A file included at the top of [Dirs] defines a folder name again; [Files], [Icons] and
; [UninstallDelete] after it read the new value.
#define DataDir "{commonappdata}\Orchard POS"

[Setup]
AppName=Orchard POS
AppVersion=2.4
DefaultDirName={autopf}\Orchard POS
DefaultGroupName=Orchard POS

[Dirs]
#include "include_redefines_name_paths.inc"
Name: "{#DataDir}"; Permissions: users-modify

[Files]
Source: "pos.exe"; DestDir: "{app}"
Source: "till.ini"; DestDir: "{#DataDir}"; Flags: onlyifdoesntexist

[Icons]
Name: "{group}\Orchard POS"; Filename: "{app}\pos.exe"; WorkingDir: "{#DataDir}"

[UninstallDelete]
Type: filesandordirs; Name: "{#DataDir}\cache"
