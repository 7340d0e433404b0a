; No AppId: the compiler registers the installation under the AppName.
[Setup]
AppName=No App Id
AppVersion=1.0
DefaultDirName={autopf}\No App Id
