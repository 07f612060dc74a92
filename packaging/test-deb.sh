#!/usr/bin/env bash
# Builds the Debian package of the production launcher (the release preset's
# orvane), unpacks it into a scratch root and checks what it installs.
# Usage: packaging/test-deb.sh [preset]   (release unless named)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
build=build/$preset
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

# A package check, not a release: there is no update key here to build with.
[[ -f $build/build.ninja ]] || cmake --preset "$preset" -DORVANE_ALLOW_UNSIGNED_UPDATES=ON >/dev/null
cmake --build --preset "$preset" --target orvane
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/orvane_*.deb)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

failures=0
fail() { echo "test-deb: $*" >&2; failures=$((failures + 1)); }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# The program: present, runnable, every library it needs found on this machine.
bin=$root/usr/bin/orvane
if [[ -x $bin ]]; then
  missing=$(ldd "$bin" | grep 'not found' || true)
  [[ -z $missing ]] || fail "libraries not found: $missing"
  # The page holds the build's links (short settings may be compiled into
  # instructions rather than stored as text, so only the page's are looked for).
  for name in ORVANE_LINK_DISCORD ORVANE_LINK_YOUTUBE ORVANE_HEAD_RENDER; do
    value=$(cache "$name")
    [[ -z $value ]] || grep -aqF "$value" "$bin" || fail "$name ($value) is not in the program"
  done
  grep -aqF production "$bin" || fail "the program is not a production build"
else
  fail "usr/bin/orvane missing or not executable"
fi

# The desktop entry, valid, starting the installed program with the emblem.
desktop=$root/usr/share/applications/orvane.desktop
if [[ -f $desktop ]]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  fi
  grep -qx 'Exec=orvane' "$desktop" || fail "desktop entry does not start orvane"
  grep -qx 'Icon=orvane' "$desktop" || fail "desktop entry does not name the icon"
else
  fail "usr/share/applications/orvane.desktop missing"
fi

# Icons: a PNG of each size (width and height from the IHDR header).
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/orvane.png
  if [[ ! -f $icon ]]; then
    fail "icon ${size}x${size} missing"
    continue
  fi
  header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
  width=${header:32:8} height=${header:40:8}
  [[ ${header:0:16} == 89504e470d0a1a0a ]] || fail "icon ${size}x${size} is not a PNG"
  ((16#$width == size && 16#$height == size)) || fail "icon ${size}x${size} is $((16#$width))x$((16#$height))"
done
[[ -f $root/usr/share/icons/hicolor/scalable/apps/orvane.svg ]] || fail "scalable icon missing"

# Runtime dependencies: the libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1 libgtk-3 libsecret-1 'libgrpc++' libprotobuf libcurl libzip libssl libbz2 libc6; do
  grep -qF "$lib" <<<"$depends" || fail "Depends does not list $lib: $depends"
done
[[ $(dpkg-deb -f "$deb" Package) == orvane ]] || fail "package name is not orvane"

if ((failures)); then
  echo "test-deb: $failures failure(s) in $deb" >&2
  exit 1
fi
echo "test-deb: $(basename "$deb") ok ($(du -k "$deb" | cut -f1) KiB)"
