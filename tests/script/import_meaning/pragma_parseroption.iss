; C-style string literals from the head on: "\\" is one backslash. [Code] defines the export
; folder, which [Dirs], [Files] and [Registry] after it read; above the pragma, its value would
; keep both backslashes of each pair.
#pragma parseroption -p-

[Setup]
AppName=Tern Notes
AppVersion=2.0
DefaultDirName={autopf}\Tern Notes

[Code]
#define ExportFolder "{userdocs}\\Tern Notes\\export"
function ExportFolderName(): String;
begin
  Result := ExpandConstant('{#ExportFolder}');
end;

[Dirs]
Name: "{#ExportFolder}"

[Files]
Source: "notes.exe"; DestDir: "{#ExportFolder}"

[Registry]
Root: HKCU; Subkey: "Software\Tern Notes"; ValueType: string; ValueName: "Export"; ValueData: "{#ExportFolder}"
