# Sourced by the scripts that run the Windows builds under wine: one wine prefix inside
# build-windows/, a wine server kept running while the script runs, stopped at its end.
#   wine_start     starts the server and the prefix's services (the prefix is made on first use)
#   wine_run ...   runs a Windows program (path and arguments)
# The services start once, here, with their output sent nowhere: started later by the first
# program of a test, they would hold its output pipe open after the program has exited.

export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"  # no Mono or Gecko set-up

wine_loader=$(command -v wine64 || { test -x /usr/lib/wine/wine64 && echo /usr/lib/wine/wine64; } || command -v wine || true)
wine_server=$(command -v wineserver || { test -x /usr/lib/wine/wineserver && echo /usr/lib/wine/wineserver; } || true)

wine_found() { [ -n "$wine_loader" ] && [ -n "$wine_server" ]; }

wine_stop() { "$wine_server" -k </dev/null >/dev/null 2>&1 || true; }

wine_start()
{
    mkdir -p "$WINEPREFIX"
    "$wine_server" -p </dev/null >/dev/null 2>&1
    trap wine_stop EXIT
    "$wine_loader" wineboot --init </dev/null >/dev/null 2>&1
}

wine_run() { "$wine_loader" "$@"; }
