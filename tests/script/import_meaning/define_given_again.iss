; A name defined twice before [Setup]: every use after the second definition sees its value.
#define AppVer "1.0"
#define AppVer "2.0"

[Setup]
AppName=Define Given Again
AppVersion={#AppVer}
DefaultDirName={autopf}\Define Given Again
