; VYN Core's Windows installer, compiled by Inno Setup 6 (scripts/windows_release.sh passes the defines below).
; The updater starts it with "/SILENT /CLOSEAPPLICATIONS /NORESTARTAPPLICATIONS /SUPPRESSMSGBOXES /NORESTART":
; it then replaces the running program once that has ended, and starts the new version again.
;
;   VynVersion  the program's version (major.minor.patch), the one of its version information
;   VynFiles    the folder laid out by scripts/windows_build.sh (build/windows/deploy), as a Windows path
;   VynIcon     the program's icon (taken from vyn-core.exe's own resources), for Setup itself
;   VynOutput   the folder that receives VYN-Core-Setup.exe
;   VynSigned   defined when the release is signed: the compiler is then given the sign tool "vynsign"
;               (/Svynsign=...), which signs Setup and its uninstaller

#ifndef VynVersion
  #error VynVersion is not defined
#endif

; The mutex the program holds while it runs (src/platform/running_program_mark.cpp).
#define VynRunningMutex "VYNCoreRunning"
; How long a silent update waits for the program it replaces to end, in seconds.
#define VynWaitSeconds 30

[Setup]
; Fixed for good: a newer version installs over the older one by this identity.
AppId={{5E2B8C41-7A9D-4F36-B0E3-2C6A1D9F8E57}
AppName=VYN Core
AppVersion={#VynVersion}
AppVerName=VYN Core {#VynVersion}
AppPublisher=VYN Core
AppMutex={#VynRunningMutex},Global\{#VynRunningMutex}
VersionInfoVersion={#VynVersion}
VersionInfoProductName=VYN Core
VersionInfoDescription=Instalador do VYN Core
DefaultDirName={autopf}\VYN Core
DisableDirPage=auto
DefaultGroupName=VYN Core
DisableProgramGroupPage=yes
PrivilegesRequired=admin
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
OutputDir={#VynOutput}
OutputBaseFilename=VYN-Core-Setup
SetupIconFile={#VynIcon}
UninstallDisplayIcon={app}\vyn-core.exe
UninstallDisplayName=VYN Core
WizardStyle=modern
ShowLanguageDialog=no
Compression=lzma2
SolidCompression=yes
; The compressor runs as a 64-bit program of its own.
LZMAUseSeparateProcess=yes
CloseApplications=yes
RestartApplications=no
#ifdef VynSigned
SignTool=vynsign
SignedUninstaller=yes
#endif

[Languages]
Name: "brazilianportuguese"; MessagesFile: "compiler:Languages\BrazilianPortuguese.isl"

[Files]
Source: "{#VynFiles}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{autoprograms}\VYN Core"; Filename: "{app}\vyn-core.exe"

[Run]
; After the wizard the user may start the program. A silent install starts it again by itself, as the user who
; started the update, only where it replaced the running program: a technician's silent install on a PC where
; it was not running opens nothing.
Filename: "{app}\vyn-core.exe"; Description: "{cm:LaunchProgram,VYN Core}"; Flags: nowait postinstall skipifsilent runasoriginaluser
Filename: "{app}\vyn-core.exe"; Flags: nowait runasoriginaluser; Check: ReplacedRunningProgram

[Code]
var
  // Whether the program held its mutex when a silent install began.
  ProgramWasRunning: Boolean;

// The program's updater saves the installer in its own folder (...\VYN Core\updates\<version>\) and starts
// it just before the program ends: the program may have ended before Setup looks for its mutex, yet it was
// running when the update began.
function StartedByUpdater: Boolean;
begin
  Result := Pos('\vyn core\updates\', Lowercase(ExpandConstant('{srcexe}'))) > 0;
end;

function ReplacedRunningProgram: Boolean;
begin
  Result := WizardSilent and (ProgramWasRunning or StartedByUpdater);
end;

// The program that is being replaced has ended when nobody holds its mutex. A silent update starts while the
// updater's own program is still ending: it waits a while before touching a file, and gives up with a clear
// message, leaving the installed version whole, when the program does not end.
function ProgramHasEnded: Boolean;
var
  Waited: Integer;
begin
  Waited := 0;
  ProgramWasRunning := CheckForMutexes('{#VynRunningMutex},Global\{#VynRunningMutex}');
  while CheckForMutexes('{#VynRunningMutex},Global\{#VynRunningMutex}') and (Waited < {#VynWaitSeconds} * 4) do
  begin
    if Waited = 0 then
      Log('O VYN Core ainda está aberto: aguardando até {#VynWaitSeconds} s que ele termine.');
    Sleep(250);
    Waited := Waited + 1;
  end;
  Result := not CheckForMutexes('{#VynRunningMutex},Global\{#VynRunningMutex}');
  if Result and (Waited > 0) then
    Log(Format('O VYN Core terminou após %d ms de espera.', [Waited * 250]));
end;

function InitializeSetup: Boolean;
begin
  Result := True;
  // The wizard leaves it to the user: Setup's own message asks to close the program.
  if not WizardSilent then
    Exit;
  Result := ProgramHasEnded;
  if not Result then
    SuppressibleMsgBox('O VYN Core continua aberto depois de {#VynWaitSeconds} segundos. A atualização foi ' +
      'cancelada e a versão instalada continua como estava. Feche o VYN Core e execute o instalador ' +
      'novamente.', mbCriticalError, MB_OK, IDOK);
end;
