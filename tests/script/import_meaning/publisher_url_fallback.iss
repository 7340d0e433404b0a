; A publisher's URL without an updates URL: the generated script gives it the publisher's.
[Setup]
AppName=Publisher URL
AppVersion=1.0
DefaultDirName={autopf}\Publisher URL
AppPublisherURL=https://example.com
AppSupportURL=https://example.com/support
