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

# kernel_runs_32bit FOLDER: whether this kernel runs 32-bit x86 programs itself, told before anything is
# installed by a tiny i386 program of our own, written into FOLDER, that does nothing but end with exit code 42.
# An i386 emulator registered with binfmt_misc would run it too, but emulated: that counts as no. Sets
# $no_32bit_reason when it says no.
kernel_runs_32bit() {
    local entry program status=0
    no_32bit_reason=
    for entry in /proc/sys/fs/binfmt_misc/*; do
        [ -f "$entry" ] && grep -qx enabled "$entry" 2> /dev/null || continue
        if grep -q '^magic 7f454c4601010100000000000000000002000300' "$entry" 2> /dev/null; then
            no_32bit_reason="i386 programs run here through $(sed -n 's/^interpreter //p' "$entry"), registered"
            no_32bit_reason+=" with binfmt_misc as $(basename "$entry"), an emulator"
            return 1
        fi
    done
    mkdir -p "$1"
    program=$(mktemp "$1/i386-probe.XXXXXX")
    # ELF header (32-bit, little-endian, i386, entry 0x08048054), one loadable segment of the file's 96 bytes,
    # then: mov ebx, 42; mov eax, 1 (exit); int 0x80.
    local elf='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    elf+='\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00'
    elf+='\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
    elf+='\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
    elf+='\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
    elf+='\xbb\x2a\x00\x00\x00\xb8\x01\x00\x00\x00\xcd\x80'
    printf "$elf" > "$program"
    chmod +x "$program"
    "$program" 2> /dev/null || status=$?
    rm -f "$program"
    [ "$status" -eq 42 ] && return 0
    no_32bit_reason="this kernel runs no 32-bit programs (a 32-bit program of 96 bytes ended with status $status)"
    return 1
}

# use_wine32 PREFIX: use_wine, for a prefix that also runs 32-bit Windows programs (Inno Setup's compiler,
# Setup and its uninstaller are 32-bit): Debian's wine32 from the i386 architecture. A kernel that runs no
# 32-bit code (its IA-32 emulation off, as on some virtual machines) is told first, with nothing installed: it
# gets status 2 and a line saying why.
use_wine32() {
    local wine32
    if ! kernel_runs_32bit "$(dirname "$1")"; then
        echo "NOT SHOWN HERE: $no_32bit_reason, and Inno Setup's compiler, Setup and its uninstaller are" \
            "32-bit; a virtual machine whose kernel runs them can (README)"
        return 2
    fi
    bash "$(dirname "${BASH_SOURCE[0]}")/deps.sh" wine64 wine32:i386
    use_wine "$1"
    wine32=$(dpkg -L wine32:i386 | grep -E '/bin/wine$|/wine/wine$' | head -n 1)
    if ! "$wine32" --version > /dev/null 2>&1; then
        echo "Debian's wine32 does not start here, though this kernel runs 32-bit programs" >&2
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

# run_windows_program LIMIT OUTPUT LOG PROGRAM [ARGUMENTS...]: runs a Windows program in the prefix, its output
# into the file OUTPUT, and returns its exit code. A program that has not ended after LIMIT seconds is a fault:
# it is ended with the processes it started, what it last wrote (OUTPUT, and LOG when it names a file) is
# shown, and 124 is returned.
run_windows_program() {
    local limit=$1 output=$2 log=$3 pid status=0 waited=0 file
    shift 3
    "$loader" "$@" > "$output" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2> /dev/null; do
        if [ "$waited" -ge "$((limit * 10))" ]; then
            echo "$(basename "${1//\\//}") had not ended after $limit s; it was ended. It last wrote:" >&2
            for file in "$output" "$log"; do
                [ -n "$file" ] && [ -s "$file" ] && tail -n 15 "$file" | tr -d '\r' | sed 's/^/  | /' >&2
            done
            end_process_tree "$pid"
            wait "$pid" 2> /dev/null || true
            return 124
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid" || status=$?
    return "$status"
}

# end_process_tree PID: ends the process PID and every process it started in turn.
end_process_tree() {
    local child
    kill -STOP "$1" 2> /dev/null || true
    for child in $(ps -o pid= --ppid "$1" 2> /dev/null); do
        end_process_tree "$child"
    done
    kill -9 "$1" 2> /dev/null || true
}
