[Setup]
AppName=Demo
SignToolRetryCount=x
#define A 1
[Files]
Source: "a ""b"".exe"; DestDir: {app}; Flags: sign recursesubdirs
#ifdef X
Source: c; Attribs: hidden
