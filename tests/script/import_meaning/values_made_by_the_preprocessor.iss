; Entries made by a function, a count that a procedure changes, and an AppName made of a
; #define: the report says what each does.
#define Product "Glimmer"
#define Shipped 0
#sub Ship
  #expr Shipped = Shipped + 1
#endsub
#define FileEntry(str Name) "Source: """ + Name + """; DestDir: ""{app}"""

[Setup]
AppName={#Product}
AppVersion=1.0
DefaultDirName={autopf}\{#Product}

[Files]
{#FileEntry("glimmer.exe")}
{#FileEntry("glimmer.dll")}

[Registry]
Root: HKCU; Subkey: "Software\{#Product}"; ValueType: dword; ValueName: "Before"; ValueData: "{#Shipped}"

[Run]
Filename: "{app}\glimmer.exe"; Flags: nowait
#expr Ship

[Icons]
Name: "{group}\{#Product} {#Shipped}"; Filename: "{app}\glimmer.exe"
