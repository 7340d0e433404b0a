; A name given a new value between two entries, and one extended from its own value: each entry
; sees the value that stands where it is.
#define Arch "x86"
#define public Bin "bin"

[Setup]
AppName=Define Changed Between Entries
AppVersion=1.0
DefaultDirName={autopf}\Define Changed Between Entries

[Files]
Source: "{#Arch}\first.dll"; DestDir: "{app}"
#define Arch "x64"
Source: "{#Arch}\second.dll"; DestDir: "{app}"
#define public Bin Bin + "\extra"
Source: "{#Bin}\third.dll"; DestDir: "{app}"
