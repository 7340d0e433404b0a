[Run]
Filename: a; Flags: nowait
[UninstallDelete]
Type: files; Name: x
[Tasks]
Name: t; GroupDescription: g
[Registry]
Root: HKLM; Subkey: "S;x"
ÿþ[ setup ]