; A name tested in [Files] and defined only later, in a section of its own: the test fails.
[Setup]
AppName=Defined After Its Test
AppVersion=1.0
DefaultDirName={autopf}\Defined After Its Test

[Files]
Source: "app.exe"; DestDir: "{app}"
#ifdef Extra
Source: "extra.dll"; DestDir: "{app}"
#endif

[Dirs]
Name: "{app}\data"
#define Extra
