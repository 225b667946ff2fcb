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
# The path a Windows program under Wine reaches a file of this machine by (Wine's Z: drive).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
