; Directives that only some builds get, and a mapped one among them.
[Setup]
AppName=Conditional Setup
AppVersion=1.0
DefaultDirName={autopf}\Conditional Setup
#ifdef WIN64
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
#else
WizardStyle=modern
#endif
