#!/usr/bin/env bash
# Installs the Windows build's installer under Wine, as a player would, and
# checks what it installs and what its uninstaller leaves: a silent install
# (/S), the installed launcher started, a silent uninstall that keeps the game
# files, and one with /REMOVEGAMEFILES that takes them too.
# Usage: installer/test-installer.sh [build folder]   (build/windows unless named)
# Wine's prefix is the build folder's player-wine (the Windows journey's too),
# made on first use.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
version=$(sed -n 's/^ORVANE_VERSION:STRING=//p' "$build/CMakeCache.txt")
setup=$build/installer/orvane-setup-$version.exe
[[ -f $setup ]] || { echo "test-installer: $setup is missing: build it with cmake --build --preset windows" >&2; exit 1; }
setup=$(realpath "$setup")
app_folder=$(sed -n 's/^ORVANE_APP_NAME:STRING=//p' "$build/CMakeCache.txt")

export WINEPREFIX=$(realpath "$build")/player-wine WINEARCH=win64 WINEDEBUG=-all
wine=/usr/lib/wine/wine64
say() { echo "test-installer: $*"; }
failures=0
fail() { echo "test-installer: FAIL: $*" >&2; failures=$((failures + 1)); }
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  say "making the Wine prefix $WINEPREFIX"
  # Reporting Windows 10, which the launcher is for (Wine says 7 unless told).
  $wine wineboot -i >/dev/null 2>&1 && $wine winecfg -v win10 >/dev/null 2>&1
fi
# Every step's programs have ended, the uninstaller's copy of itself too.
settle() { /usr/lib/wine/wineserver -w; }
# A Windows folder of the player as a path on this machine.
folder() { $wine winepath -u "$($wine cmd /c echo "%$1%" | tr -d '\r')" | tr -d '\r'; }
local_data=$(folder LOCALAPPDATA)
roaming=$(folder APPDATA)
program_dir=$local_data/Programs/Orvane
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/Orvane.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane'
registered() {
  { $wine reg query "$uninstall_key" /v "$1" 2>/dev/null || true; } | tr -d '\r' |
    awk -v n="$1" '$1 == n { $1 = $2 = ""; sub(/^ +/, ""); print }'
}

# A player's machine without Orvane.
rm -rf "$program_dir" "$shortcut" "$local_data/$app_folder" "$roaming/$app_folder"
$wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
settle

install() {
  say "installing silently: $(basename "$setup") /S"
  $wine "$setup" /S
  settle
  [[ -f $program_dir/orvane.exe ]] || fail "orvane.exe is not in $program_dir"
  [[ -f $program_dir/uninstall.exe ]] || fail "uninstall.exe is not in $program_dir"
  [[ -f $shortcut ]] || fail "no Start-menu entry at $shortcut"
  [[ $(registered DisplayVersion) == "$version" ]] || fail "the list of installed programs does not show $version"
  local uninstaller
  uninstaller=$(registered UninstallString)
  [[ $uninstaller == '"C:\users\'*'\AppData\Local\Programs\Orvane\uninstall.exe"' ]] ||
    fail "the uninstaller is registered as $uninstaller"
}

# The game files a played launcher leaves: a modpack's files and the sign-in.
play() {
  mkdir -p "$local_data/$app_folder/instances/vanilla-plains" "$roaming/$app_folder"
  echo demo >"$local_data/$app_folder/instances/vanilla-plains/options.txt"
  echo '{}' >"$roaming/$app_folder/sess.json"
}

# uninstall [option]: a silent uninstall; then the program, its entries and the
# uninstaller are gone.
uninstall() {
  say "uninstalling silently: uninstall.exe /S $*"
  $wine "$program_dir/uninstall.exe" /S "$@"
  settle
  [[ ! -e $program_dir ]] || fail "$program_dir is still there: $(ls -A "$program_dir" | tr '\n' ' ')"
  [[ ! -e $shortcut ]] || fail "the Start-menu entry is still there"
  [[ -z $(registered DisplayName) ]] || fail "Orvane is still in the list of installed programs"
}

install
say "starting the installed launcher: orvane.exe --version"
started=$($wine "$program_dir/orvane.exe" --version | tr -d '\r')
[[ $started == *" $version" ]] || fail "orvane.exe --version said: $started"
play
uninstall
[[ -f $local_data/$app_folder/instances/vanilla-plains/options.txt ]] || fail "a silent uninstall removed the game files"
[[ -f $roaming/$app_folder/sess.json ]] || fail "a silent uninstall removed the sign-in"

install
# A self-update's leftover beside the executable goes with it.
echo old >"$program_dir/.orvane.exe.old"
uninstall /REMOVEGAMEFILES
[[ ! -e $local_data/$app_folder ]] || fail "/REMOVEGAMEFILES left $local_data/$app_folder"
[[ ! -e $roaming/$app_folder ]] || fail "/REMOVEGAMEFILES left $roaming/$app_folder"

if ((failures)); then
  echo "test-installer: $failures check(s) failed"
  exit 1
fi
say "install, start, uninstall and what stays: all checks passed"
