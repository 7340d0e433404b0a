; An output name that reads AppVerName, given before it, through SetupSetting.
[Setup]
AppName=Setup Setting Between Directives
AppVersion=1.5
AppVerName=Setup Setting Between Directives 1.5
DefaultDirName={autopf}\Setup Setting Between Directives
OutputBaseFilename={#StringChange(SetupSetting("AppVerName"), " ", "-")}
