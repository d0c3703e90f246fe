#!/usr/bin/env bash
# Configures and builds the 64-bit system (programs, libraries, plug-ins and
# tests) and the 32-bit libraries. Build trees: build/x64 and build/x86.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VELOSTRA_JOBS:-$(nproc)}

configure() {  # <dir> <toolchain> [extra args]
  local dir=$1 toolchain=$2; shift 2
  if [ ! -f "$root/build/$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build/$dir" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" "$@" >/dev/null
  fi
}

configure x64 mingw-w64-x86_64.cmake
configure x86 mingw-w64-i686.cmake -DVELOSTRA_BUILD_TESTS=OFF
cmake --build "$root/build/x64" -j "$jobs"
cmake --build "$root/build/x86" -j "$jobs"
