#!/usr/bin/env bash
# Makes the seed corpus of bspatch_fuzz from real bsdiff patches: small file
# pairs (grown, shrunk, changed, identical) in the input layout of the target.
set -euo pipefail
cd "$(dirname "$0")"
out=corpus/bspatch
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

seed() {  # name old-file new-file read-size
  bsdiff "$2" "$3" "$tmp/patch"
  local len; len=$(stat -c %s "$2")
  { printf "\\x$(printf %02x $((len & 255)))\\x$(printf %02x $((len >> 8)))\\x$(printf %02x "$4")"
    cat "$2" "$tmp/patch"; } > "$out/$1"
}

head -c 3000 /usr/share/common-licenses/GPL-3 > "$tmp/a"
{ head -c 1500 "$tmp/a"; echo "inserted in the middle"; tail -c 1500 "$tmp/a"; echo tail; } > "$tmp/grown"
head -c 2000 "$tmp/a" > "$tmp/shrunk"
sed 's/the/THE/g' "$tmp/a" > "$tmp/changed"
printf 'x' > "$tmp/one"
seed grown "$tmp/a" "$tmp/grown" 0
seed shrunk "$tmp/a" "$tmp/shrunk" 7
seed changed "$tmp/a" "$tmp/changed" 1
seed identical "$tmp/a" "$tmp/a" 64
seed from-one-byte "$tmp/one" "$tmp/shrunk" 0
ls -l "$out"
