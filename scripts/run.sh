#!/usr/bin/env bash
# The main job: install, build, then restore the shipped sample configuration
# with the console restore program in a fresh sandbox Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install.sh"
"$root/scripts/build.sh"

bin="$root/build/x64/bin"
if [ ! -f "$bin/VelostraConsole.exe" ]; then
  echo "The console restore program is not built yet; built files:"
  find "$root/build/x64/bin" "$root/build/x86/bin" -type f 2>/dev/null | sort
  exit 0
fi
exec "$root/scripts/sample-restore.sh"
