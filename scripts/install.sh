#!/usr/bin/env bash
# Brings a fresh Debian machine to the point where the Windows build and its
# Wine test run work. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake make
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 wine64-tools libwine-dev
  xvfb xauth imagemagick
  python3 openssl
  googletest locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

# wine32 makes "wine" pick the 32-bit loader, which cannot run on these kernels.
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q "ok installed"; then
  echo "install: wine32 is installed and breaks every Wine run here; remove it" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
# The code-page tests run programs under LANG=ja_JP.UTF-8 (code page 932);
# Wine falls back to 1252 unless that locale exists.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen >/dev/null
fi
echo "install: all build and test tools present"
