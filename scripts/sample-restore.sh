#!/usr/bin/env bash
# Restores the shipped sample configuration "Office" with VelostraConsole.exe
# in a fresh sandbox Wine prefix, and shows what it printed, its exit code and
# what changed in the sandbox.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/x64/bin"
sandbox="$root/build/sandbox"

export WINEPREFIX="$sandbox/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$sandbox/home"
rm -rf "$sandbox"
mkdir -p "$HOME"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

echo "== Creating a fresh sandbox Wine prefix in $WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
setsid wineserver -p </dev/null >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f </dev/null >/dev/null 2>&1
# A printer the sample makes the default one (Wine lists printers here).
wine reg add 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Devices' /v "Office Laser" /d "winspool,Ne01:" /f </dev/null >/dev/null 2>&1

appdata=$(wine cmd /c echo %APPDATA% </dev/null 2>/dev/null | tr -d '\r')
temp=$(wine cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d '\r')
config_dir="$(winepath -u "$appdata" 2>/dev/null)/Tanglemoor/Velostra4/Office"
mkdir -p "$config_dir"
cp "$root/samples/Office/config.xml" "$config_dir/config.xml"
config_win="$appdata\\Tanglemoor\\Velostra4\\Office\\config.xml"
system32="$WINEPREFIX/drive_c/windows/system32"

show_state() {
  echo "-- hosts file:"; sed 's/^/   /' "$system32/drivers/etc/hosts" | tr -d '\r'; echo
  echo "-- proxy server (Internet Settings):"
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings' /v ProxyServer </dev/null 2>/dev/null | tr -d '\r' | grep -i ProxyServer | sed 's/^/  /' || echo "   (none)"
  echo "-- start page:"
  wine reg query 'HKCU\Software\Microsoft\Internet Explorer\Main' /v 'Start Page' </dev/null 2>/dev/null | tr -d '\r' | grep -i 'Start Page' | sed 's/^/  /' || echo "   (none)"
  echo "-- default printer:"
  wine reg query 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows' /v Device </dev/null 2>/dev/null | tr -d '\r' | grep -i Device | sed 's/^/  /' || echo "   (none)"
  echo "-- screen saver (Control Panel\\Desktop):"
  wine reg query 'HKCU\Control Panel\Desktop' </dev/null 2>/dev/null | tr -d '\r' | grep -i -E 'SCRNSAVE|ScreenSaveTimeOut|ScreenSaveActive' | sed 's/^/  /' || echo "   (none)"
  echo "-- registry plug-in keys (mouse and keyboard):"
  for key in 'HKCU\Control Panel\Mouse' 'HKCU\Control Panel\Keyboard'; do
    wine reg query "$key" </dev/null 2>/dev/null | tr -d '\r' | grep -E 'DoubleClickSpeed|SwapMouseButtons|KeyboardDelay|KeyboardSpeed' | sed 's/^/  /'
  done
  echo "-- file the sample's application writes:"
  local marker; marker="$(winepath -u "$temp" 2>/dev/null)/velostra-office.txt"
  if [ -f "$marker" ]; then sed 's/^/   /' "$marker" | tr -d '\r'; else echo "   (not there)"; fi
}

echo; echo "== Before the restore"; show_state
echo; echo "== wine VelostraConsole.exe \"$config_win\""
wine "$bin/VelostraConsole.exe" "$config_win" </dev/null
code=$?
# The console reports through its exit code; Linux shows the low byte.
signed=$(( code > 127 ? code - 256 : code ))
echo "== Exit code: $signed"
# Applications are started without waiting; give the sample's one a moment.
for _ in $(seq 1 50); do [ -s "$(winepath -u "$temp" 2>/dev/null)/velostra-office.txt" ] && break; sleep 0.1; done
echo; echo "== After the restore"; show_state
log="$(dirname "$config_dir")/error.txt"
if [ -f "$log" ]; then echo; echo "== Error log ($log)"; tr -d '\r' < "$log" | sed 's/^/   /'; fi
exit 0
