; A version given again at the end of [Registry], after the registry value that reads the first
; one: the [Icons] after it reads the new one.
#define AppVer "3.2"

[Setup]
AppName=Redefined After Section
AppVersion={#AppVer}
DefaultDirName={autopf}\Redefined After Section

[Registry]
Root: HKCU; Subkey: "Software\Redefined After Section"; ValueType: string; ValueName: "Version"; ValueData: "{#AppVer}"
#undef AppVer
#ifdef Beta
  #define AppVer "3.2.1-beta"
#else
  #define AppVer "3.2.1"
#endif

[Icons]
Name: "{group}\Redefined After Section {#AppVer}"; Filename: "{app}\app.exe"
