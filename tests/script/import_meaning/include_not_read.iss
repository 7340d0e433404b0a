; A file included by an expression, which the import cannot work out: it defines a name again
; and brings a [Run] entry of its own. The line counts as changing every name, and the parts
; of the script keep their sides of it.
#define LogDir "{app}\logs"

[Setup]
AppName=Ledger Sync
AppVersion=1.2
DefaultDirName={autopf}\Ledger Sync

[Run]
Filename: "{app}\sync.exe"; Parameters: "--first-run"; Flags: nowait

[Dirs]
#include AddBackslash(SourcePath) + "include_not_read_site.inc"
Name: "{#LogDir}"

[Files]
Source: "sync.exe"; DestDir: "{app}"

[Run]
Filename: "{app}\sync.exe"; Parameters: "--log ""{#LogDir}"""; Flags: nowait
