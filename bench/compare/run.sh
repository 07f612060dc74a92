#!/usr/bin/env bash
# Side by side: installing and then verifying the synthetic install of
# bench/make_tree.py from one local nginx, by the launcher's preparation
# (orvane-prepare), @xmcl/installer, minecraft-launcher-core, and as limits one
# curl process with --parallel-max 20 (install) and two sha1sum processes
# (verification). Then the repair check: one asset, one library and the client
# jar damaged three ways, and what one more run of each launcher repairs.
#
# Runs as root: everything after the setup runs in a network namespace with
# only the loopback interface, so no peer can reach any other address.
#   bench/compare/run.sh            (ROUNDS=3 RUNS=2 by default)
# ORVANE_COMPARE_DIR (default /tmp/orvane-compare) keeps the tree between runs.
# The npm peers come from bench/compare/package-lock.json (npm ci).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
WORK=${ORVANE_COMPARE_DIR:-/tmp/orvane-compare}
ROUNDS=${ROUNDS:-3}
RUNS=${RUNS:-2}
WARMUP=${WARMUP:-0}  # every command has run once, untimed, before the rounds
PRESET=${PRESET:-release}  # debug only to try the script out
BIN=$REPO/build/$PRESET/bench/compare/orvane-prepare
VERSION=1.20.1

if [[ -z ${ORVANE_COMPARE_ISOLATED:-} ]]; then
  [[ $(id -u) == 0 ]] || { echo "run as root: the benchmark needs unshare -n" >&2; exit 1; }
  for tool in hyperfine sha1sum curl node npm unshare ip python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
  done
  [[ -x /usr/sbin/nginx ]] || { echo "missing nginx" >&2; exit 1; }
  export CCACHE_BASEDIR=$REPO CCACHE_NOHASHDIR=1
  [[ -f $REPO/build/$PRESET/build.ninja ]] || cmake --preset "$PRESET" -S "$REPO" >/dev/null
  cmake --build "$REPO/build/$PRESET" --target orvane-prepare >/dev/null
  [[ -d $HERE/node_modules ]] || (cd "$HERE" && npm ci --no-audit --no-fund >/dev/null)
  mkdir -p "$WORK"
  python3 "$REPO/bench/make_tree.py" "$WORK"
  exec unshare -n -- env ORVANE_COMPARE_ISOLATED=1 bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$0" "$@"
fi

# --- inside the namespace ---
if [[ $(ip -o link show | grep -vc ': lo:') != 0 ]]; then
  echo "the namespace has more than the loopback interface" >&2
  exit 1
fi
if curl -s -m 2 -o /dev/null http://1.1.1.1/; then
  echo "an outside address is reachable" >&2
  exit 1
fi

cd "$WORK"
DEST=$WORK/dest
FILES=$(wc -l < list.txt)
BYTES=$(awk '{s += $2} END {print s}' list.txt)
echo "install: $FILES files, $((BYTES / 1048576)) MiB; $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) memory; $(date -u +%FT%TZ)"

NGINX_DIR=$WORK/nginx
mkdir -p "$NGINX_DIR" "$WORK/www"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$NGINX_DIR/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $NGINX_DIR/nginx.pid;
error_log $NGINX_DIR/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $NGINX_DIR/body;
  proxy_temp_path $NGINX_DIR/proxy;
  fastcgi_temp_path $NGINX_DIR/fastcgi;
  uwsgi_temp_path $NGINX_DIR/uwsgi;
  scgi_temp_path $NGINX_DIR/scgi;
  server {
    listen 127.0.0.1:$PORT;
    root $WORK/tree;
    location /mc/ { root $WORK/www; }
    location /v1/ { root $WORK/www; }
  }
}
CONF
/usr/sbin/nginx -e "$NGINX_DIR/error.log" -p "$NGINX_DIR/" -c "$NGINX_DIR/nginx.conf" &
NGINX_PID=$!
trap 'kill "$NGINX_PID" 2>/dev/null; wait "$NGINX_PID" 2>/dev/null || true' EXIT
URL=http://127.0.0.1:$PORT
for _ in $(seq 100); do curl -s -o /dev/null "$URL/" && break; sleep 0.1; done

rm -rf "$WORK/www"/*
{ read -r PROFILE_URL; read -r INDEX_URL; } < <(python3 "$HERE/make_meta.py" list.txt "$WORK/www" "$URL")

# Where each one installs, and its command.
declare -A ROOT CMD
ROOT[orvane]=$DEST/orvane/OrvaneLauncher/minecraft
CMD[orvane]="$BIN $URL $DEST/orvane $VERSION"
ROOT[xmcl]=$DEST/xmcl
CMD[xmcl]="node $HERE/xmcl_install.mjs $URL $DEST/xmcl $PROFILE_URL $INDEX_URL"
ROOT[mlc]=$DEST/mlc
CMD[mlc]="node $HERE/mlc_install.cjs $URL $DEST/mlc"
ROOT[curl]=$DEST/curl
awk -v url="$URL" -v dest="$DEST/curl" '{print "url = \"" url "/" $3 "\"\noutput = \"" dest "/" $3 "\""}' \
  list.txt > curl.cfg
CMD[curl]="curl -s --fail --parallel --parallel-max 20 --create-dirs -K $WORK/curl.cfg"
NAME_orvane="Orvane preparation (orvane-prepare)"
NAME_xmcl="@xmcl/installer 6.1.2 install()"
NAME_mlc="minecraft-launcher-core 3.18.2 handler"
NAME_curl="curl --parallel --parallel-max 20"
name() { local v="NAME_$1"; echo "${!v}"; }

awk '{print $1 "  " $3}' list.txt > sums.txt
cut -d' ' -f3 list.txt > files.txt
# Files of the list whose SHA-1 is right under $1.
count_right() {
  if [[ -d $1 ]]; then (cd "$1" && sha1sum -c "$WORK/sums.txt" 2>/dev/null | grep -c ': OK$' || true); else echo 0; fi
}

loads=()
load() { loads+=("$(cut -d' ' -f1-3 /proc/loadavg)"); }

# One untimed install each (peak memory), checked file by file; it also
# warms the page cache and the peers' modules for the timed rounds.
rm -rf "$DEST"
echo "complete installs (files with the right SHA-1 of $FILES; peak resident memory):"
for who in orvane xmcl mlc curl; do
  /usr/bin/time -f %M -o "$WORK/$who.mem" ${CMD[$who]} > "$WORK/$who.log" 2>&1 || true
  mem=$(tail -1 "$WORK/$who.mem")
  echo "  $(name "$who"): $(count_right "${ROOT[$who]}") right, ${mem} KiB"
done

rm -f install-round-*.json verify-round-*.json
load
for round in $(seq "$ROUNDS"); do
  echo "install round $round of $ROUNDS (load $(cut -d' ' -f1 /proc/loadavg))"
  hyperfine --style none --warmup "$WARMUP" --runs "$RUNS" --prepare "rm -rf $DEST" \
    --export-json "install-round-$round.json" \
    -n "$(name orvane)" "${CMD[orvane]} > /dev/null 2>&1" \
    -n "$(name xmcl)" "${CMD[xmcl]} > /dev/null 2>&1" \
    -n "$(name mlc)" "${CMD[mlc]} > /dev/null 2>&1" \
    -n "$(name curl)" "${CMD[curl]}"
  load
done

# Complete installs again for the verification rounds.
rm -rf "$DEST"
for who in orvane xmcl mlc curl; do ${CMD[$who]} > "$WORK/$who.log" 2>&1; done

half=$(( (FILES + 1) / 2 ))
for round in $(seq "$ROUNDS"); do
  echo "verify round $round of $ROUNDS (load $(cut -d' ' -f1 /proc/loadavg))"
  hyperfine --style none --warmup "$WARMUP" --runs "$RUNS" --export-json "verify-round-$round.json" \
    -n "$(name orvane)" "${CMD[orvane]} > /dev/null 2>&1" \
    -n "$(name xmcl)" "${CMD[xmcl]} > /dev/null 2>&1" \
    -n "$(name mlc)" "${CMD[mlc]} > /dev/null 2>&1" \
    -n "sha1sum, 2 processes" "cd ${ROOT[curl]} && xargs -a $WORK/files.txt -d '\n' -P2 -n $half sha1sum > /dev/null"
  load
done

# The repair check: each way of damage in turn on the same three files, one
# more run of the launcher, then the files are counted and put right again.
ASSET=$(awk '$3 ~ /^assets\// {print $3; exit}' list.txt)
LIBRARY=$(awk '$3 ~ /^libraries\// {print $3; exit}' list.txt)
CLIENT=$(awk '$3 ~ /^versions\// {print $3; exit}' list.txt)
damage() {  # <mode> <file>
  case $1 in
    changed) python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    middle = f.seek(0, 2) // 2
    f.seek(middle); byte = f.read(1)[0]
    f.seek(middle); f.write(bytes([byte ^ 0xFF]))' "$2" ;;
    truncated) truncate -s $(( $(stat -c %s "$2") / 2 )) "$2" ;;
    deleted) rm -f "$2" ;;
  esac
}
right() {  # <root> <rel>: 1 when the file has its listed SHA-1
  local want
  want=$(grep " $2\$" "$WORK/list.txt" | cut -c1-40)
  [[ -f $1/$2 && $(sha1sum < "$1/$2" | cut -c1-40) == "$want" ]] && echo 1 || echo 0
}
echo
echo "| Launcher | One byte changed (asset, library, client jar) | Truncated | Deleted | Repaired |"
echo "|:---|:---:|:---:|:---:|---:|"
for who in orvane xmcl mlc; do
  root=${ROOT[$who]}
  total=0
  cells=()
  for mode in changed truncated deleted; do
    for rel in "$ASSET" "$LIBRARY" "$CLIENT"; do damage "$mode" "$root/$rel"; done
    ${CMD[$who]} > "$WORK/repair-$who-$mode.log" 2>&1 || true
    cell=""
    for rel in "$ASSET" "$LIBRARY" "$CLIENT"; do
      ok=$(right "$root" "$rel")
      total=$((total + ok))
      cell+=$([[ $ok == 1 ]] && echo "yes " || echo "no ")
      mkdir -p "$(dirname "$root/$rel")"
      cp "$WORK/tree/$rel" "$root/$rel"
    done
    cells+=("${cell% }")
  done
  echo "| $(name "$who") | ${cells[0]// /, } | ${cells[1]// /, } | ${cells[2]// /, } | $total of 9 |"
done

echo
echo "load average (1, 5, 15 min) before and after each round: ${loads[*]}"
echo
echo "install (all rounds):"
python3 "$REPO/bench/summarize.py" install-round-*.json
echo
echo "verification of a complete install (all rounds):"
python3 "$REPO/bench/summarize.py" verify-round-*.json
echo
python3 "$HERE/table.py" "$WORK" "$(name orvane)" "$(name curl)" "sha1sum, 2 processes" | tee "$WORK/compare.md"
