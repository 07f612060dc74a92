#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in corpus/<target>: real bsdiff
# patches for bspatch, the published metadata files of tests/fixtures,
# session files in both forms, archives made with zip, news pages. Seeds added
# by hand (inputs a fuzzer found) live beside them and are left alone.
set -euo pipefail
cd "$(dirname "$0")"
# --- bspatch: small file pairs (grown, shrunk, changed, identical) in the target's layout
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

# --- metadata decoders: the published files of the fixtures, plus small cut-downs
fixtures=$(cd ../fixtures && pwd)
mkdir -p corpus/version_profile corpus/fabric_profile corpus/asset_index
cp "$fixtures"/versions/*.json corpus/version_profile/
cp "$fixtures"/fabric/*.json corpus/fabric_profile/
python3 - "$fixtures" <<'PY'
import json, sys
fx = sys.argv[1]
v = json.load(open(f"{fx}/versions/1.19.4.json"))
# A small profile with one plain library, one native library with rules, and both argument kinds.
small = {k: v[k] for k in ("id", "mainClass", "assetIndex", "assets", "downloads", "type")}
small["libraries"] = v["libraries"][:2] + [l for l in v["libraries"] if "rules" in l][:2]
small["arguments"] = {"game": v["arguments"]["game"][:4] + [a for a in v["arguments"]["game"] if isinstance(a, dict)][:1],
                      "jvm": v["arguments"]["jvm"]}
json.dump(small, open("corpus/version_profile/small-1.19.4.json", "w"), separators=(",", ":"))
legacy = json.load(open(f"{fx}/versions/1.12.2.json"))
natives = [l for l in legacy["libraries"] if "natives" in l][:2]
json.dump({"id": "1.12.2", "libraries": natives, "minecraftArguments": legacy["minecraftArguments"]},
          open("corpus/version_profile/natives-1.12.2.json", "w"), separators=(",", ":"))
f = json.load(open(f"{fx}/fabric/fabric-loader-0.14.19-1.19.4.json"))
f["libraries"].append({"name": "net.fabricmc:intermediary:1.19.4"})
f["arguments"]["jvm"] = f["arguments"].get("jvm", []) + [{"rules": [{"action": "allow", "os": {"name": "windows"}}], "value": ["-Dwin"]}]
json.dump(f, open("corpus/fabric_profile/extra-library.json", "w"), separators=(",", ":"))
idx = json.load(open(f"{fx}/assets/indexes/1.12.json"))
objs = dict(list(idx["objects"].items())[:5])
json.dump({"objects": objs}, open("corpus/asset_index/five-objects.json", "w"), separators=(",", ":"))
json.dump({"objects": {"x": {"hash": "ab", "size": 1}}}, open("corpus/asset_index/short-hash.json", "w"))
PY
cp "$fixtures"/assets/indexes/1.12.json corpus/asset_index/

# --- session file: the first byte picks the form (see session_file_fuzz.cpp)
mkdir -p corpus/session_file
session='{"profile":{"id":"4566e69fc90748ee8d71d7ba5aa00d20","name":"Player","access_token":"eyJ0","ms_token":{"access_token":"EwB","token_type":"bearer","refresh_token":"M.C1","expiry":"2031-05-04T10:11:12.345678901+02:00"}},"last_error":null,"first_run":false}'
printf '\x00%s\n' "$session" > corpus/session_file/plain-file
printf '\x00{"profile":{"id":"x"},"first_run":true}' > corpus/session_file/plain-short
printf '\x01%s' "$session" > corpus/session_file/protect-roundtrip
printf '\x02{"profile":null,"first_run":null}' > corpus/session_file/nulls
python3 - "$session" <<'PY'
import sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
magic = b"ORVP\x01"
key = b"k" * 32  # the target's fixed key
nonce = bytes(range(12))
sealed = magic + nonce + AESGCM(key).encrypt(nonce, sys.argv[1].encode(), magic)
open("corpus/session_file/protected-file", "wb").write(b"\x00" + sealed)
open("corpus/session_file/protected-memory", "wb").write(b"\x02" + sealed)
PY

# --- archives: made with zip; names zip will not write come from Python's zipfile
mkdir -p corpus/runtime_archive corpus/natives_archive
rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/jdk-17.0.3+7-jre/bin" "$tmp/tree/jdk-17.0.3+7-jre/lib"
printf '#!/bin/sh\n' > "$tmp/tree/jdk-17.0.3+7-jre/bin/java" && chmod 755 "$tmp/tree/jdk-17.0.3+7-jre/bin/java"
echo 'JAVA_VERSION="17.0.3"' > "$tmp/tree/jdk-17.0.3+7-jre/release"
head -c 2000 /usr/share/common-licenses/GPL-3 > "$tmp/tree/jdk-17.0.3+7-jre/lib/modules"
ln -s ../lib/modules "$tmp/tree/jdk-17.0.3+7-jre/bin/link"
(cd "$tmp/tree" && zip -q -r -X "$tmp/runtime.zip" jdk-17.0.3+7-jre -x '*/link' &&
  cp "$tmp/runtime.zip" "$OLDPWD/corpus/runtime_archive/jre" &&
  zip -q -r -X -0 "$tmp/stored.zip" jdk-17.0.3+7-jre -x '*/link' &&
  cp "$tmp/stored.zip" "$OLDPWD/corpus/runtime_archive/jre-stored" &&
  zip -q -y -r -X "$tmp/links.zip" jdk-17.0.3+7-jre && cp "$tmp/links.zip" "$OLDPWD/corpus/runtime_archive/with-symlink")
head -c 300 corpus/runtime_archive/jre > corpus/runtime_archive/truncated
mkdir -p "$tmp/natives/META-INF" "$tmp/natives/org/lwjgl/linux/x64"
echo native > "$tmp/natives/liblwjgl.so"; echo native > "$tmp/natives/lwjgl.dll"
echo native > "$tmp/natives/org/lwjgl/linux/x64/libglfw.so"; echo native > "$tmp/natives/libopenal.dylib"
echo manifest > "$tmp/natives/META-INF/MANIFEST.MF"
(cd "$tmp/natives" && zip -q -r -X "$tmp/natives.jar" . && cp "$tmp/natives.jar" "$OLDPWD/corpus/natives_archive/lwjgl")
head -c 200 corpus/natives_archive/lwjgl > corpus/natives_archive/truncated
python3 - <<'PY'
import zipfile
def make(path, names):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in names:
            z.writestr(name, b"payload " + name.encode())
make("corpus/runtime_archive/zip-slip", ["jdk/bin/java", "../escaped", "jdk/../../up"])
make("corpus/runtime_archive/absolute", ["/tmp/orvane-absolute"])
make("corpus/runtime_archive/windows-names", ["jdk\\..\\..\\win", "C:evil", "jdk/./dot"])
make("corpus/runtime_archive/file-then-folder", ["jdk/a", "jdk/a/b", "jdk/"])
make("corpus/natives_archive/zip-slip", ["../../escaped.so", "..\\..\\escaped.dll", "/abs/lib.so", "dir.so/"])
make("corpus/natives_archive/odd-names", [".so", "x/..", "lib.SO", "a/b\\c.dylib"])
PY

# --- news: the site address, a newline, the page
mkdir -p corpus/news
printf 'http://127.0.0.1:8080\n<html><head><title>News</title></head>\n<body>\n<div><img src="images/season3.svg" alt="Season 3"></div><p>Season three opens.</p>\n</body></html>\n' > corpus/news/page
printf 'https://orvane.example\n<body></body>' > corpus/news/empty-body
printf 'x\n</body>text<body>' > corpus/news/reversed
printf 'src="images/\nsrc="images/a<body>src="images/b</body>' > corpus/news/site-with-pattern
ls corpus | while read -r d; do echo "$d: $(ls corpus/$d | wc -l) seeds"; done
