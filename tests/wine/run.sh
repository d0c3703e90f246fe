#!/usr/bin/env bash
# Runs one Windows program in the build's test prefix (ctest's emulator).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh" "${VELOSTRA_BUILD_DIR:?}"
exec wine "$@"
