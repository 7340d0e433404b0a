; A version and a folder defined on both branches of conditions, before and inside sections.
#if GetEnv("VMK_FIXTURE_VERSION") != ""
  #define MyVer GetEnv("VMK_FIXTURE_VERSION")
#else
  #define MyVer "0.0.0"
#endif
#define MyName "Conditional Defines"

[Setup]
AppName={#MyName}
AppVersion={#MyVer}
DefaultDirName={autopf}\{#MyName}
OutputBaseFilename=conditional-{#MyVer}

[Files]
#ifdef WIN64
  #define Arch "x64"
#else
  #define Arch "x86"
#endif
Source: "{#Arch}\app.exe"; DestDir: "{app}"
