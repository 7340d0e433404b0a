; A user defined function and a procedure defined at the end of [Run], used by the [Icons] and
; the [Files] after it.
#dim Docs[2] {"readme.txt", "license.txt"}
#define DocIndex

[Setup]
AppName=Sub Defined Before Caller
AppVersion=1.0
DefaultDirName={autopf}\Sub Defined Before Caller

[Run]
Filename: "{app}\app.exe"; Flags: nowait postinstall
#define DocPath(str Name) "{app}\docs\" + Name
#sub AddDoc
  Source: "{#Docs[DocIndex]}"; DestDir: "{app}\docs"
#endsub

[Icons]
Name: "{group}\Read Me"; Filename: "{#DocPath("readme.txt")}"

[Files]
Source: "app.exe"; DestDir: "{app}"
#for {DocIndex = 0; DocIndex < DimOf(Docs); DocIndex++} AddDoc
