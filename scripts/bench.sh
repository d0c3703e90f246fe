#!/usr/bin/env bash
# Benchmarks (not part of the tests). Builds what it needs in build/x64, makes
# a fresh Wine prefix in build/bench and prints three figures:
#  1. restore: VelostraConsole.exe restoring samples/Office against a bare
#     program making the same platform calls, run in turn (BENCH_PAIRS pairs,
#     default 21, after two warm-up pairs): median time of each, median ratio;
#     1b: the same against the bare program loading the print spooler late;
#  2. load: a generated configuration of 200 applications, 50 adapters and 100
#     plug-in items loaded with the project's loader against a bare MSXML 6
#     load with the same queries: medians and ratio;
#  3. plug-in items: restores of 10, 100 and 1000 registry plug-in items of
#     one id against the same configuration without them, in one process
#     (BENCH_ITEM_ROUNDS rounds, default 5): cost per item.
# Times are taken inside Wine (1: from process creation to exit, each run
# starting once the last one's processes have all ended); a busy machine makes
# them noisy, which the interleaving spreads over both sides. The prefix runs
# on a private X display, so the desktop stands as it does on Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pairs=${BENCH_PAIRS:-21}
build="$root/build/x64"
bench="$root/build/bench"

if [ ! -f "$build/CMakeCache.txt" ]; then
  "$root/scripts/build.sh"
fi
cmake --build "$build" -j "${VELOSTRA_JOBS:-$(nproc)}" --target \
  VelostraConsole VelostraLib tanglemoor_registry \
  velostra_bench_timer velostra_bench_bare_office velostra_bench_bare_office_late velostra_bench_load \
  velostra_bench_items velostra_bench_nbtstat

export WINEPREFIX="$bench/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$bench/home"
# A server of an earlier prefix must not outlive its files.
if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
rm -rf "$bench"
mkdir -p "$HOME" "$bench/configs"
# A display of its own: on Windows the desktop always exists, and without a
# display Wine would try, and fail, to start one in every program.
xvfb=
for n in $(seq 150 199); do
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
  setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb=$!
  sleep 0.5
  if kill -0 "$xvfb" 2>/dev/null; then export DISPLAY=":$n"; break; fi
  xvfb=
done
[ -n "$xvfb" ] || { echo "bench: no X display could be started (Xvfb)" >&2; exit 1; }
trap 'wineserver -k >/dev/null 2>&1 || true; kill "$xvfb" 2>/dev/null || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Devices' /v "Office Laser" /d "winspool,Ne01:" /f </dev/null >/dev/null 2>&1
# Wine has no nbtstat.exe: a stand-in that ends at once, so that the hosts item
# starts and waits for a program as it does on Windows (the bare program too).
cp "$build/bench/velostra_bench_nbtstat.exe" "$WINEPREFIX/drive_c/windows/system32/nbtstat.exe"

# The program folder as installed, with the benchmark programs beside it.
program="$bench/program"
cp -r "$build/bin" "$program"
cp "$build"/bench/velostra_bench_{timer,bare_office,bare_office_late,load,items}.exe "$program/"
printf '[Velostra]\r\nConfigRoot=%s\r\nStats=0\r\n' "$(winepath -w "$bench/configs")" > "$program/Velostra.ini"
win() { winepath -w "$1" 2>/dev/null; }
timer="$program/velostra_bench_timer.exe"
console=$(win "$program/VelostraConsole.exe")

echo "== 1. restore of samples/Office: console against the bare platform calls ($pairs pairs)"
mkdir -p "$bench/configs/Office"
cp "$root/samples/Office/config.xml" "$bench/configs/Office/config.xml"
office=$(win "$bench/configs/Office/config.xml")
# What is measured, as the console reports it (under Wine the desktop item
# stops at the wallpaper, which Wine does not implement; the bare program
# stops there too).
wine "$console" "$office" </dev/null | tr -d '\r' | sed 's/^/  console: /' || true
wine "$timer" "$pairs" 2 "\"$console\" \"$office\"" "\"$(win "$program/velostra_bench_bare_office.exe")\"" </dev/null | tr -d '\r'
echo "-- 1b. the same, the bare program loading the print spooler at its call as the console does"
wine "$timer" "$pairs" 2 "\"$console\" \"$office\"" "\"$(win "$program/velostra_bench_bare_office_late.exe")\"" </dev/null | tr -d '\r'

echo; echo "== 2. large configuration load: project loader against bare MSXML 6"
(cd "$program" && wine ./velostra_bench_load.exe "$pairs" </dev/null | tr -d '\r')

echo; echo "== 3. restore cost per plug-in item of one id"
plugin_config() {  # <name> <items>: prints the configuration's Windows path
  local folder="$bench/configs/$1"
  mkdir -p "$folder"
  {
    printf '<Velostra version="1.2" name="%s" iconId="1"><Printer defaultPrinter="Office Laser"/><VelostraPlugin>' "$1"
    for ((i = 0; i < $2; i++)); do
      printf '<Plugin pluginId="Tanglemoor.Registry"><Configuration name="1" value="[DATA]HKEY_CURRENT_USER\\Control Panel\\Mouse"/>'
      printf '<Configuration name="1.DoubleClickSpeed" value="[REG_SZ]%d"/></Plugin>' "$((400 + i % 200))"
    done
    printf '</VelostraPlugin></Velostra>\n'
  } > "$folder/config.xml"
  win "$folder/config.xml"
}
arguments=("$(plugin_config Items0 0)")
for n in 10 100 1000; do arguments+=("$n" "$(plugin_config "Items$n" "$n")"); done
(cd "$program" && wine ./velostra_bench_items.exe "${BENCH_ITEM_ROUNDS:-5}" "${arguments[@]}" </dev/null 2>&1 >/dev/null | tr -d '\r')
