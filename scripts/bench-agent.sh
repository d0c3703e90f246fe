#!/usr/bin/env bash
# Benchmark of the network recognition agent (not part of the tests): the cost
# of one recognition over 1, 100 and 1000 saved configurations in agent.xml
# (it should grow linearly, under 1 ms per configuration), and the private
# memory after the agent's start and after 100 recognitions (goal: under
# 8 MB, no growth). Runs in the build's test prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/x64"
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$root/scripts/build.sh"
fi
cmake --build "$build" -j "${VELOSTRA_JOBS:-$(nproc)}" --target agent-bench >/dev/null

trap '"$root/tests/wine/prefix-down.sh" "$build" >/dev/null 2>&1' EXIT
"$root/tests/wine/prefix-up.sh" "$build" >/dev/null
export VELOSTRA_BUILD_DIR="$build" LANG=C.UTF-8
"$root/tests/wine/run.sh" "$build/testbin/agent-bench.exe" | tr -d '\r'
