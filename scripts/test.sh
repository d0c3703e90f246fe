#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine
# in a throwaway prefix inside the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install.sh"
"$root/scripts/build.sh"

build="$root/build/x64"
# Stop the prefix whatever happens: a wineserver left running holds our pipes.
trap '"$root/tests/wine/prefix-down.sh" "$build"' EXIT
cd "$build"
ctest --output-on-failure --timeout 600 -j "${VELOSTRA_TEST_JOBS:-1}" "$@"
