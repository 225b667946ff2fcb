# Sourced by the scripts that run Windows programs under Wine: use_wine PREFIX sets $loader and $server (Debian's
# wine64 puts no wine command on the search path: its loader and server come from the package) and exports
# what a private prefix at PREFIX needs. VYN_WINEDEBUG overrides Wine's silenced debug output.
use_wine() {
    wine_file() { dpkg -L wine64 | grep -E "/$1\$" | head -n 1; }
    loader=$(wine_file wine64)
    server=$(wine_file wineserver64)
    if [ -z "$loader" ] || [ -z "$server" ]; then
        echo "wine64 is installed without its loader or server" >&2
        return 1
    fi
    export WINEPREFIX="$1" WINESERVER="$server" WINEDEBUG=${VYN_WINEDEBUG:--all} WINEARCH=win64
    export WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or browser engine asked for while the prefix is made
    # Paths with non-ASCII letters: Wine reads command lines and the environment as UTF-8.
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

# use_wine32 PREFIX: use_wine, for a prefix that also runs 32-bit Windows programs (Inno Setup's compiler,
# Setup and its uninstaller are 32-bit): Debian's wine32 from the i386 architecture. A kernel that runs no
# 32-bit code (its IA-32 emulation off, as on some virtual machines) gets it through qemu-user's i386
# emulator, registered with binfmt_misc as "vyn-i386" for i386 ELF programs ($wine32_emulated is then true),
# but only when VYN_WINE32_EMULATION=1 asks for it: each 32-bit program then takes about a minute longer to
# start, and an emulated process may hang in its exit. Without it such a kernel gets status 2 and a line saying
# why.
use_wine32() {
    local setup_folder wine32
    setup_folder=$(dirname "${BASH_SOURCE[0]}")
    bash "$setup_folder/deps.sh" wine64 wine32:i386
    use_wine "$1"
    wine32=$(dpkg -L wine32:i386 | grep -E '/bin/wine$|/wine/wine$' | head -n 1)
    local binfmt=/proc/sys/fs/binfmt_misc
    wine32_emulated=false
    if grep -qsx enabled "$binfmt/vyn-i386"; then
        wine32_emulated=true
    elif "$wine32" --version > /dev/null 2>&1; then
        return 0
    fi
    wine32_emulated=true
    if [ "${VYN_WINE32_EMULATION:-0}" != 1 ]; then
        echo "NOT SHOWN HERE: this kernel runs no 32-bit programs, and Inno Setup's compiler, Setup and its" \
            "uninstaller are 32-bit (VYN_WINE32_EMULATION=1 runs them through qemu-user's i386 emulator)"
        return 2
    fi
    bash "$setup_folder/deps.sh" qemu-user
    [ -f "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
    if [ ! -f "$binfmt/vyn-i386" ]; then
        echo "This kernel runs no 32-bit programs: registering qemu-user's i386 emulator for them (binfmt_misc)"
        printf '%s' ':vyn-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:' \
            > "$binfmt/register"
    fi
    # Under the emulation a thread's end loads libgcc_s, which no longer finds room once Wine has reserved the
    # address space ("libgcc_s.so.1 must be installed for pthread_exit to work"): it is loaded first, each
    # program taking its own machine's. Wine's debugger, started at a fault in a program's last moments,
    # never ends there.
    export LD_PRELOAD=libgcc_s.so.1
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
    if ! "$wine32" --version > /dev/null 2>&1; then
        echo "32-bit programs do not start here, not even through qemu-user" >&2
        return 1
    fi
}

# make_wine_prefix: makes the prefix of use_wine (or use_wine32) once, reporting Windows 10, and starts its
# server.
make_wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
        mkdir -p "$WINEPREFIX"
        "$loader" wineboot --init > "$WINEPREFIX/../$(basename "$WINEPREFIX")-wineboot.log" 2>&1 || true
        "$server" -w
        [ -d "$WINEPREFIX/drive_c/windows/system32" ] || {
            echo "the Wine prefix at $WINEPREFIX was not made" >&2
            return 1
        }
        # A new prefix reports Windows 7; the installer asks for Windows 10 or later.
        "$loader" winecfg /v win10 > /dev/null 2>&1
        "$server" -w
    fi
}

# windows_path PATH: the Windows path of a file of this machine, on Wine's Z: drive.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# start_virtual_screen FOLDER: starts Xvfb on a free display (its log in FOLDER) and exports DISPLAY; $xvfb_pid
# is its process. The screen comes first: the desktop Wine sets up with its first process must have a display.
start_virtual_screen() {
    Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3> "$1/display" > "$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$1/display")"
}

# wait_for_text FILE TEXT LIMIT: waits until FILE holds TEXT anywhere, for at most LIMIT seconds.
wait_for_text() {
    local waited=0
    until grep -qaF -- "$2" "$1" 2> /dev/null; do
        [ "$waited" -ge "$(($3 * 10))" ] && return 1
        sleep 0.1
        waited=$((waited + 1))
    done
}

# wait_for_lines FILE LIMIT LINE...: waits until FILE holds every LINE given, for at most LIMIT seconds; names
# what is missing.
wait_for_lines() {
    local file=$1 limit=$2 waited=0 missing
    shift 2
    while :; do
        missing=()
        for line in "$@"; do
            # A Windows program's standard output in text mode ends its lines with CR LF.
            tr -d '\r' < "$file" 2> /dev/null | grep -qxF "$line" || missing+=("$line")
        done
        [ ${#missing[@]} -eq 0 ] && return 0
        if [ "$waited" -ge "$((limit * 10))" ]; then
            echo "$(basename "$0"): after $limit s the program had not printed: ${missing[*]}" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# prepare_program_prefix BUILD: readies the prefix of use_wine for the program of the Windows build at BUILD, as
# its user has it: the profile's own folders (a new prefix links them to this machine's home, where a report
# would land), TEMP and TMP in AppData\Local\Temp (Wine's is the profile's Temp; Windows' is the one the cleanup
# accepts) and the PowerShell stand-in built for Windows at %SystemRoot%\System32\WindowsPowerShell\v1.0\
# powershell.exe, with the DLLs it imports from BUILD/deploy.
prepare_program_prefix() {
    local build=$1 profile="$WINEPREFIX/drive_c/users/$USER" folder name
    for folder in Desktop Documents Downloads Music Pictures Videos; do
        rm -rf "${profile:?}/$folder"
        mkdir -p "$profile/$folder"
    done
    mkdir -p "$profile/AppData/Local/Temp"
    for name in TEMP TMP; do
        "$loader" reg add 'HKCU\Environment' /v "$name" /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Local\Temp' /f \
            > /dev/null 2>&1
    done
    "$server" -w
    local powershell=$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0
    mkdir -p "$powershell"
    cp "$build/vyn-powershell.exe" "$powershell/powershell.exe"
    source "$(dirname "${BASH_SOURCE[0]}")/windows_kit.sh"
    windows_kit
    windows_dll_folders() { printf '%s\n' "$build/deploy"; }
    copy_imports "$powershell/powershell.exe" "$powershell"
}

# run_windows_program DONE PROGRAM [ARGUMENTS...]: runs a Windows program in the prefix and returns its exit
# code. Where 32-bit programs run through qemu-user's emulation (use_wine32), such a process can hang in its
# own exit after its work is done; DONE names a command that tells, from what the program leaves, that its work
# is done. When DONE holds for 30 s while the process still runs, its emulated processes are ended,
# a line says so, and 0 is returned, as the program's work is then all there is to know.
run_windows_program() {
    local done_check=$1 pid status=0 done_for=0
    shift
    "$loader" "$@" &
    pid=$!
    while kill -0 "$pid" 2> /dev/null; do
        if "$done_check"; then
            done_for=$((done_for + 1))
        else
            done_for=0
        fi
        if [ "$done_for" -ge 30 ]; then
            echo "NOT SHOWN UNDER EMULATION: the exit code of $(basename "${1//\\//}"), whose process hung in its" \
                "exit after its work was done; it was ended"
            end_emulated_processes "$pid"
            wait "$pid" 2> /dev/null || true
            return 0
        fi
        sleep 1
    done
    wait "$pid" || status=$?
    return "$status"
}

# end_emulated_processes PID: ends the process PID that this script started and the processes it started in
# turn, those of them that run through qemu-user's emulation (the 32-bit ones); a 64-bit program one of them
# started, such as the program Setup starts after an update, runs on.
end_emulated_processes() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2> /dev/null); do
        end_emulated_processes "$child"
    done
    if [ "$(readlink "/proc/$1/exe" 2> /dev/null)" = /usr/bin/qemu-i386 ]; then
        kill -9 "$1" 2> /dev/null || true
    fi
}
