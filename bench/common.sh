# Shared by bench/verify and bench/download: builds the release driver and
# the synthetic install. Sourced, not run.
set -euo pipefail
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# SHAPE=small: 15,000 small files instead of the 1.20.1-shaped install.
SHAPE=${SHAPE:-install}
if [[ $SHAPE == small ]]; then
  WORK=${ORVANE_BENCH_DIR:-/tmp/orvane-bench-small}
  TREE_OPTIONS=--small
else
  WORK=${ORVANE_BENCH_DIR:-/tmp/orvane-bench}
  TREE_OPTIONS=
fi
RUNS=${RUNS:-3}
BENCH=$REPO/build/release/bench/orvane-netbench
# BEFORE=<an older orvane-netbench>: also runs it, side by side, as "before".
BEFORE=${BEFORE:-}

for tool in hyperfine nginx sha1sum curl; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "missing $tool (scripts/setup installs it)" >&2; exit 1; }
done

export CCACHE_BASEDIR=$REPO CCACHE_NOHASHDIR=1
[[ -f $REPO/build/release/build.ninja ]] || cmake --preset release -S "$REPO" >/dev/null
cmake --build "$REPO/build/release" --target orvane-netbench >/dev/null

python3 "$REPO/bench/make_tree.py" "$WORK" $TREE_OPTIONS
cut -d' ' -f3 "$WORK/list.txt" > "$WORK/files.txt"
FILES=$(wc -l < "$WORK/files.txt")
BYTES=$(awk '{s += $2} END {print s}' "$WORK/list.txt")
echo "install: $FILES files, $((BYTES / 1048576)) MiB in $WORK/tree"

# Rounds of hyperfine runs: every command runs RUNS times per round, the
# rounds alternate, and summarize.py merges them.
ROUNDS=${ROUNDS:-4}
