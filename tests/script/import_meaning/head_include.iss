; An included file, read before [Setup], that looks at what [Setup] says so far.
#include "head_include_common.inc"

[Setup]
AppName=Head Include
AppVersion=1.0
DefaultDirName={autopf}\Head Include

[Messages]
BeveledLabel={#SeenBeforeSetup}
