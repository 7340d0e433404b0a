; A #define at the top of [CustomMessages] gives again a name that the file included after
; [Setup] defines: [Icons] before it reads the included value, the message after it its own.
[Setup]
AppName=Field Reports
AppVersion=3.0
DefaultDirName={autopf}\Field Reports
DefaultGroupName=Field Reports
#include "define_overrides_include_branding.inc"

[Files]
Source: "reports.exe"; DestDir: "{app}"

[Icons]
Name: "{group}\Mail {#SupportMail}"; Filename: "mailto:{#SupportMail}"

[CustomMessages]
#define SupportMail "reports-help@example.com"
SupportLine=Questions? {#SupportMail}
