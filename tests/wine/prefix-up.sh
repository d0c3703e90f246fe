#!/usr/bin/env bash
# Creates (once) and starts the build's test prefix: Windows 10, a private
# X display, a persistent wineserver and Wine's own services already running,
# so each test process starts in about a tenth of a second.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh" "$1"
mkdir -p "$HOME" "$build_dir/wine"

if [ ! -f "$build_dir/wine/display" ] || ! kill -0 "$(cat "$build_dir/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! > "$build_dir/wine/xvfb.pid"
    sleep 0.5
    if kill -0 "$(cat "$build_dir/wine/xvfb.pid")" 2>/dev/null; then
      echo "$n" > "$build_dir/wine/display"; break
    fi
  done
  export DISPLAY=":$(cat "$build_dir/wine/display")"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
  wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f </dev/null >/dev/null 2>&1
fi
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "prefix-up: $WINEPREFIX ready on display $DISPLAY"
