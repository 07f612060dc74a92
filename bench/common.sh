# Shared by bench/verify, bench/download and bench/prepare: builds the release
# drivers and the synthetic install. Sourced, not run.
set -euo pipefail
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# SHAPE=small: 15,000 small files instead of the 1.20.1-shaped install;
# SHAPE=many: 15,000 files holding about the same bytes as that install.
SHAPE=${SHAPE:-install}
case $SHAPE in
  small) WORK=${ORVANE_BENCH_DIR:-/tmp/orvane-bench-small} TREE_OPTIONS=--small ;;
  many) WORK=${ORVANE_BENCH_DIR:-/tmp/orvane-bench-many} TREE_OPTIONS=--many ;;
  *) WORK=${ORVANE_BENCH_DIR:-/tmp/orvane-bench} TREE_OPTIONS= ;;
esac
RUNS=${RUNS:-3}
BENCH=$REPO/build/release/bench/orvane-netbench
PREPARE=$REPO/build/release/bench/compare/orvane-prepare
# BEFORE=<an older orvane-netbench (or orvane-prepare, for bench/prepare)>:
# also runs it, side by side, as "before".
BEFORE=${BEFORE:-}

for tool in hyperfine nginx sha1sum curl; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "missing $tool (scripts/setup installs it)" >&2; exit 1; }
done

export CCACHE_BASEDIR=$REPO CCACHE_NOHASHDIR=1
# The drivers apply no updates, so the build needs no update key.
[[ -f $REPO/build/release/build.ninja ]] ||
  cmake --preset release -S "$REPO" -DORVANE_ALLOW_UNSIGNED_UPDATES=ON >/dev/null
cmake --build "$REPO/build/release" --target orvane-netbench orvane-prepare >/dev/null

python3 "$REPO/bench/make_tree.py" "$WORK" $TREE_OPTIONS
cut -d' ' -f3 "$WORK/list.txt" > "$WORK/files.txt"
FILES=$(wc -l < "$WORK/files.txt")
BYTES=$(awk '{s += $2} END {print s}' "$WORK/list.txt")
echo "install: $FILES files, $((BYTES / 1048576)) MiB in $WORK/tree"

# Rounds of hyperfine runs: every command runs RUNS times per round, the
# rounds alternate, and summarize.py merges them.
ROUNDS=${ROUNDS:-4}

# Serves $WORK/tree, and <www>/mc and <www>/v1 when a folder is given, from a
# local nginx on a free port; sets URL. The server stops when the script ends.
serve() {
  local www=${1:-} nginx_dir=$WORK/nginx port extra=
  mkdir -p "$nginx_dir"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  [[ -n $www ]] && extra="location /mc/ { root $www; } location /v1/ { root $www; }"
  cat > "$nginx_dir/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $nginx_dir/body;
  proxy_temp_path $nginx_dir/proxy;
  fastcgi_temp_path $nginx_dir/fastcgi;
  uwsgi_temp_path $nginx_dir/uwsgi;
  scgi_temp_path $nginx_dir/scgi;
  server { listen 127.0.0.1:$port; root $WORK/tree; $extra }
}
CONF
  /usr/sbin/nginx -e "$nginx_dir/error.log" -p "$nginx_dir/" -c "$nginx_dir/nginx.conf" &
  NGINX_PID=$!
  trap 'kill "$NGINX_PID" 2>/dev/null; wait "$NGINX_PID" 2>/dev/null || true' EXIT
  URL=http://127.0.0.1:$port
  for _ in $(seq 100); do curl -s -o /dev/null "$URL/" && break; sleep 0.1; done
}
