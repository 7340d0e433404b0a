; c
[Icons]
Name: "{group}\A"; Filename: x
[Languages]
Name: de
[Extra]
k=v
[Code]
{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }
procedure VMKInstallerLaunchSound;
begin
  ExtractTemporaryFile('a''b.wav');
end;
{ VMK_GENERATED_SOUND_SUPPORT_END }
