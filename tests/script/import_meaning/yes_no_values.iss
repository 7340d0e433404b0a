; Yes/no directives given a word of their own and a Boolean expression.
[Setup]
AppName=Yes No Values
AppVersion=1.0
DefaultDirName={autopf}\Yes No Values
CloseApplications=force
Uninstallable=not IsPortable

[Code]
function IsPortable: Boolean;
begin
  Result := False;
end;
