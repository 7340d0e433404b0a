; Signing directives without a SignTool: the uninstaller left unsigned, as the compiler has it
; without one, and retry settings that wait for a SignTool.
[Setup]
AppName=Unsigned
AppVersion=1.0
DefaultDirName={autopf}\Unsigned
SignedUninstaller=no
SignToolRetryCount=5
SignToolRetryDelay=100
