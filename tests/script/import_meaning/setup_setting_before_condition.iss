; [Code] reads a version that a condition in [Setup] gives after it: the condition stays after
; [Code] with the directives after it, those before it stay fields.
[Code]
const
  VersionSeen = '{#SetupSetting("AppVersion")}';
function InitializeSetup: Boolean;
begin
  Result := VersionSeen = '';
end;

[Setup]
AppName=Setup Setting Before Condition
DefaultDirName={autopf}\Setup Setting Before Condition
#ifdef Beta
AppVersion=1.1-beta
#else
AppVersion=1.0
#endif
OutputBaseFilename=condition-setup
