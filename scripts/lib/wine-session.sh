# Shared by scripts/run and the Wine tests: one throw-away Wine session.
#
#   . scripts/lib/wine-session.sh
#   wine_session_start [--own-display | --user-display]
#   wine ...                      # runs in the session's prefix and display
#   (cleanup runs on exit)
#
# wine_session_start sets and exports WINEPREFIX (a fresh mktemp -d folder),
# WINEDEBUG=-all and, with --own-display (the default), DISPLAY for an Xvfb
# it starts on a free display number. On exit it stops the prefix's
# wineserver, the Xvfb it started (by pid, nothing else) and removes the
# prefix. A fresh prefix boots in about 8 s, so callers make one per run.
#
# After it returns: WS_PREFIX (the prefix), WS_XVFB_PID (empty when the
# user's display is used), WS_OWN_DISPLAY (1 or 0).

WS_PREFIX=""
WS_XVFB_PID=""
WS_SERVER_PID=""
WS_OWN_DISPLAY=0
WS_SCREEN_SIZE="${WS_SCREEN_SIZE:-1280x1024x24}"

ws_log() { printf '%s\n' "wine-session: $*" >&2; }

ws_cleanup() {
  if [ -n "$WS_PREFIX" ] && [ -d "$WS_PREFIX" ]; then
    # Ends every Wine process of this prefix, and only of this prefix.
    WINEPREFIX="$WS_PREFIX" wineserver -k >/dev/null 2>&1 || true
    if [ -n "$WS_SERVER_PID" ]; then
      # A server kept up (-p) outlives -k: it is ended by its id, once it is
      # known to be a wineserver still.
      if [[ "$(cat "/proc/$WS_SERVER_PID/comm" 2>/dev/null)" == wineserver* ]]; then
        kill "$WS_SERVER_PID" 2>/dev/null
        for _ in $(seq 1 50); do kill -0 "$WS_SERVER_PID" 2>/dev/null || break; sleep 0.1; done
      fi
    else
      WINEPREFIX="$WS_PREFIX" wineserver -w >/dev/null 2>&1 || true
    fi
    rm -rf -- "$WS_PREFIX"
  fi
  WS_PREFIX=""
  WS_SERVER_PID=""
  if [ -n "$WS_XVFB_PID" ]; then
    kill "$WS_XVFB_PID" 2>/dev/null || true
    # Not always this shell's child (the fixture's clean-up is another process).
    for _ in $(seq 1 50); do kill -0 "$WS_XVFB_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  WS_XVFB_PID=""
}

ws_on_exit() {
  local rc=$?
  ws_cleanup
  exit "$rc"
}

# Starts Xvfb on a display number that it picks itself (-displayfd), so two
# sessions on one machine never collide.
ws_start_xvfb() {
  local fdfile
  fdfile=$(mktemp /tmp/tw-xvfb.XXXXXX)
  Xvfb -displayfd 3 -screen 0 "$WS_SCREEN_SIZE" -nolisten tcp -noreset \
    3>"$fdfile" </dev/null >/dev/null 2>&1 &
  WS_XVFB_PID=$!
  local n=""
  for _ in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$fdfile")
    [ -n "$n" ] && break
    if ! kill -0 "$WS_XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  rm -f -- "$fdfile"
  if [ -z "$n" ]; then
    ws_log "Xvfb did not start"
    return 1
  fi
  export DISPLAY=":$n"
  WS_OWN_DISPLAY=1
}

wine_session_start() {
  local mode="${1:---own-display}"
  ws_check_tools || return 1
  trap ws_on_exit EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  if [ "$mode" = "--user-display" ]; then
    [ -n "${DISPLAY:-}" ] || { ws_log "DISPLAY is not set"; return 1; }
    WS_OWN_DISPLAY=0
  else
    command -v Xvfb >/dev/null || { ws_log "Xvfb not found (install the xvfb package)"; return 1; }
    ws_start_xvfb || return 1
  fi
  ws_boot_prefix
}

ws_check_tools() {
  for tool in wine wineserver; do
    command -v "$tool" >/dev/null || { ws_log "$tool not found (install the wine package)"; return 1; }
  done
}

# Boots a fresh prefix (WS_PREFIX, exported as WINEPREFIX) with the settings
# every layer needs.
ws_boot_prefix() {
  [ -n "$WS_PREFIX" ] || WS_PREFIX=$(mktemp -d /tmp/tw-wineprefix.XXXXXX)
  export WINEPREFIX="$WS_PREFIX"
  export WINEARCH=win64
  export WINEDEBUG=-all
  unset WINELOADERNOEXEC WINEDLLOVERRIDES

  # No Mono or Gecko: they would ask to be downloaded, and nothing here needs them.
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || {
    ws_log "wineboot failed"; return 1; }

  # Wine's own fonts (Marlett for the caption buttons and scroll arrows,
  # MS Sans Serif, ...; the fonts-wine package) are read from the prefix's
  # Fonts folder only: without them the caption buttons show as "0 1 r".
  if [ -d /usr/share/wine/fonts ]; then
    cp -- /usr/share/wine/fonts/* "$WS_PREFIX/drive_c/windows/Fonts/" 2>/dev/null || {
      ws_log "could not copy Wine's fonts into the prefix"; return 1; }
  fi

  if [ "$WS_OWN_DISPLAY" = 1 ]; then
    # Without a window manager Wine waits about 2 s whenever a window is
    # hidden (every answered message box) unless its windows are unmanaged.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || {
      ws_log "could not set Managed=N"; return 1; }
  fi
}

# Unix path -> the same path on Wine's Z: drive.
ws_winpath() {
  local p
  p=$(realpath -m -- "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# ---- a session kept between commands (CTest's wine fixture) ------------------
# The session is described by a file of shell assignments (WINEPREFIX,
# DISPLAY, WS_XVFB_PID, WS_FRESH):
#   ws_session_open FILE [--adopt]   reuses the session FILE names when it is
#       alive, else starts one and writes FILE. With --adopt (the fixture's
#       set-up) only a session in which nothing but test listings ran
#       (WS_FRESH=1) is reused; any other is stopped first, so every run of
#       the tests starts from a fresh prefix.
#   ws_session_load FILE             exports the session's variables
#   ws_session_stop FILE             ends it by its ids and removes the prefix
# The Xvfb and the prefix's wineserver (-p: kept up between programs, which
# saves its start and keeps Wine's file renames at start-up from running
# mid-run) are detached from the caller's output, so a test that starts them
# ends at once.

ws_session_load() {
  [ -f "$1" ] || return 1
  WINEPREFIX="" DISPLAY="" WS_XVFB_PID="" WS_SERVER_PID="" WS_FRESH=0
  # shellcheck disable=SC1090
  . "$1"
  WS_PREFIX=$WINEPREFIX
  export WINEPREFIX DISPLAY WINEARCH=win64 WINEDEBUG=-all
  unset WINELOADERNOEXEC WINEDLLOVERRIDES
}

ws_xvfb_alive() {
  [ -n "$WS_XVFB_PID" ] && [ "$(cat "/proc/$WS_XVFB_PID/comm" 2>/dev/null)" = Xvfb ]
}

ws_session_stop() {
  ws_session_load "$1" || return 0
  # Only an Xvfb by the id recorded; a recycled id is left alone.
  ws_xvfb_alive || WS_XVFB_PID=""
  ws_cleanup
  rm -f -- "$1"
}

ws_session_write() {
  local tmp="$1.tmp"
  printf 'WINEPREFIX=%q\nDISPLAY=%q\nWS_XVFB_PID=%q\nWS_SERVER_PID=%q\nWS_FRESH=%q\n' \
    "$WINEPREFIX" "$DISPLAY" "$WS_XVFB_PID" "$WS_SERVER_PID" "$2" >"$tmp" && mv -f -- "$tmp" "$1"
}

ws_session_open() {
  # The lock is held by flock alone (-o): the processes the session leaves
  # running must not inherit it.
  flock -o "$1.lock" bash -c '. "$0"; ws_session_open_locked "$@"' \
    "${BASH_SOURCE[0]}" "$@" || return 1
  ws_session_load "$1"
}

ws_session_open_locked() {
  local file=$1 adopt=${2:-}
  if ws_session_load "$file" && [ -d "$WINEPREFIX" ] && ws_xvfb_alive &&
     { [ "$adopt" != --adopt ] || [ "$WS_FRESH" = 1 ]; }; then
    [ "$adopt" = --adopt ] && ws_session_write "$file" 0
    return 0
  fi
  ws_session_stop "$file"
  local fresh=1
  [ "$adopt" = --adopt ] && fresh=0
  ws_check_tools && ws_start_xvfb || { ws_cleanup; return 1; }
  WS_PREFIX=$(mktemp -d /tmp/tw-wineprefix.XXXXXX)
  export WINEPREFIX="$WS_PREFIX"
  # The prefix's server, kept up between programs (-p) and in the
  # foreground (-f) so that its id is known: it saves a start per program and
  # keeps Wine's file renames at a server's start from running mid-run.
  setsid wineserver -f -p </dev/null >/dev/null 2>&1 &
  WS_SERVER_PID=$!
  if ! ws_boot_prefix; then
    ws_cleanup
    return 1
  fi
  # Wine's crash dialog would wait for a click until the time bound; without
  # it a crashing program ends at once with its exception's code, and Wine's
  # backtrace lands in the program's output.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
    ws_log "Wine's crash dialog stays on: a crash waits for the time bound"
  ws_session_write "$file" "$fresh"
}

# Runs a driver program (tw_e2e.exe, tw_run.exe) in the current session and
# answers the lines it prints to ask something of this side:
#   ws_run_driver <screens folder> <time limit, s> <driver.exe> [args...]
# The driver is given --screens <marker folder>; each "SCREENSHOT <name> x y
# w h" line it prints is answered by taking the X server's picture of that
# screen rectangle into <screens folder>/<name>.png and creating the marker
# the driver waits for; each 'LINK "<target>" "<link>"' line (Windows paths)
# is answered by a Unix symbolic link (ln -s) and the marker link.done.
# Other lines are printed as they come. Afterwards:
# WS_PASSED and WS_FAILED (counts of "ok - " and "FAIL - " lines), WS_CLOSING
# (the driver's last "# driver: " line, its own count; empty when it printed
# none), WS_DRIVER_RC (the driver's exit code; 124 when it ran out of time)
# and WS_SHOTS (the pictures taken, one path a line).
ws_run_driver() {
  local screens=$1 limit=$2 driver=$3
  shift 3
  local markers out pid
  markers=$(mktemp -d /tmp/tw-screens.XXXXXX)
  out="$markers/driver.out"
  mkdir -p "$screens"
  WS_PASSED=0 WS_FAILED=0 WS_DRIVER_RC=0 WS_SHOTS="" WS_CLOSING=""
  # The output goes to a file that is followed until the driver ends: a
  # process it left running (a simulator it could not end) may hold the file
  # open without holding this up.
  : >"$out"
  timeout --kill-after=10 "$limit" wine "$driver" --screens "$(ws_winpath "$markers")" "$@" \
    </dev/null >"$out" 2>&1 &
  pid=$!
  local line name x y w h
  while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
      "SCREENSHOT "*)
        read -r _ name x y w h <<<"$line"
        [ "$x" -lt 0 ] && { w=$((w + x)); x=0; }
        [ "$y" -lt 0 ] && { h=$((h + y)); y=0; }
        if import -window root -crop "${w}x${h}+${x}+${y}" +repage "png:$screens/$name.png" 2>/dev/null; then
          WS_SHOTS+="$screens/$name.png"$'\n'
        else
          printf '%s\n' "# screenshot $name could not be taken"
        fi
        : >"$markers/$name.done"
        ;;
      "LINK "*)
        # LINK "<target>" "<link>": a Unix symbolic link, which a Windows
        # program cannot make; the marker is made whatever ln says.
        if [[ $line =~ ^LINK\ \"([^\"]*)\"\ \"([^\"]*)\"$ ]]; then
          ln -s -- "$(winepath -u "${BASH_REMATCH[1]}" 2>/dev/null)" "$(winepath -u "${BASH_REMATCH[2]}" 2>/dev/null)" ||
            printf '%s\n' "# link ${BASH_REMATCH[2]} could not be made"
        fi
        : >"$markers/link.done"
        ;;
      "ok - "*) WS_PASSED=$((WS_PASSED + 1)); printf '%s\n' "$line" ;;
      "FAIL - "*) WS_FAILED=$((WS_FAILED + 1)); printf '%s\n' "$line" ;;
      "# driver: "*) WS_CLOSING=$line; printf '%s\n' "$line" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done < <(tail -s 0.2 -n +1 -f --pid="$pid" "$out")
  wait "$pid"
  WS_DRIVER_RC=$?
  rm -rf -- "$markers"
}
