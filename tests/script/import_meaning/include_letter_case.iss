; A file included from [Dirs] names another in other letters than the file beside it is spelt:
; the compiler reads that one, inc\defaults.inc, whatever the case, and not the Defaults.inc
; beside the script. It gives DataDir again, which [Files] and [UninstallDelete] after it read.
#define DataDir "{app}\data"

[Setup]
AppName=Letter Case
AppVersion=1.0
DefaultDirName={autopf}\Letter Case

[Dirs]
#include "inc\product.inc"

[Files]
Source: "app.exe"; DestDir: "{#DataDir}"

[UninstallDelete]
Type: filesandordirs; Name: "{#DataDir}"
