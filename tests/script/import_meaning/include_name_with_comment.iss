; A file included by a plain string with a comment after it, which the compiler reads beside the
; script: it gives Flavour again, which [Files] after it reads.
#define Flavour "plain"

[Setup]
AppName=Dunlin
AppVersion=1.0
DefaultDirName={autopf}\Dunlin

[Dirs]
#include "include_name_with_comment_folders.inc" /* the product's folders */

[Files]
Source: "dunlin.exe"; DestDir: "{app}\{#Flavour}"
