#!/usr/bin/env bash
# Stops the build's test prefix. A wineserver or Xvfb left behind would keep the
# caller's output pipe open and make CI wait until its time limit.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh" "$1"
wineserver -k >/dev/null 2>&1 || true
if [ -f "$build_dir/wine/xvfb.pid" ]; then
  kill "$(cat "$build_dir/wine/xvfb.pid")" 2>/dev/null || true
  rm -f "$build_dir/wine/xvfb.pid" "$build_dir/wine/display"
fi
exit 0
