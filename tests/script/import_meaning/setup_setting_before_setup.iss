; [Code] before [Setup] reads AppVersion, which is not given yet.
[Code]
const
  VersionSeen = '{#SetupSetting("AppVersion")}';
function InitializeSetup: Boolean;
begin
  Result := VersionSeen = '';
end;

[Setup]
AppName=Setup Setting Before Setup
AppVersion=1.0
DefaultDirName={autopf}\Setup Setting Before Setup
