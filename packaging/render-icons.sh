#!/usr/bin/env bash
# Renders the emblem (web/art/emblem.svg) into the package's icons,
# packaging/icons/<size>.png. Run again after the artwork changes and commit
# the result (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio web/art/emblem.svg \
    > "packaging/icons/$size.png"
done
