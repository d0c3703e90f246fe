# Sourced by the Wine helpers: everything that points Wine at the build's
# throwaway prefix. $1 (or VELOSTRA_BUILD_DIR) is the build tree.
build_dir=$(cd "${1:-${VELOSTRA_BUILD_DIR:?build dir}}" && pwd)
export VELOSTRA_BUILD_DIR="$build_dir"
export WINEPREFIX="$build_dir/wine/prefix"
export WINEDEBUG=-all
# No Mono or Gecko install prompts; test-only tool replacements (a recorder
# netsh.exe and the like) are added by the tests that need them.
export WINEDLLOVERRIDES="mscoree,mshtml=${VELOSTRA_EXTRA_DLLOVERRIDES:+;$VELOSTRA_EXTRA_DLLOVERRIDES}"
# A new prefix links Desktop, Documents etc. into $HOME: keep that inside the build.
export HOME="$build_dir/wine/home"
if [ -f "$build_dir/wine/display" ]; then
  export DISPLAY=":$(cat "$build_dir/wine/display")"
fi
