#!/bin/sh
# system_browser_under_wine.sh <wine wrapper> <orvane.exe>
# With no Chromium-family browser (Wine has none), orvane.exe hands its page's
# address to the system browser, which under Wine is the host's xdg-open: a
# stand-in catches it. The page and its bridge answer there, the bridge only
# with the token, and the page's quit ends the launcher normally.
set -eu
wine=$1 program=$2
dir=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/bin"
cat >"$dir/bin/xdg-open" <<STANDIN
#!/bin/sh
echo "\$1" >>'$dir/opened.txt'
STANDIN
chmod +x "$dir/bin/xdg-open"
fail() {
  echo "system browser under Wine: $*" >&2
  sed 's/^/  launcher: /' "$dir/launcher.log" >&2 || true
  exit 1
}

env -u ORVANE_APP_BROWSER PATH="$dir/bin:$PATH" "$wine" "$program" >"$dir/launcher.log" 2>&1 &
pid=$!
tries=0
until [ -s "$dir/opened.txt" ]; do
  tries=$((tries + 1))
  [ $tries -le 600 ] || fail "no address reached xdg-open within 60 s"
  sleep 0.1
done
address=$(head -n 1 "$dir/opened.txt" | tr -d '\r')
echo "$address" | grep -Eq '^http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{32}$' ||
  fail "xdg-open got $address, not the page's address with its token"
origin=${address%%/\?*}
token=${address##*token=}

status() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$@"; }
[ "$(status "$origin/")" = 200 ] || fail "the page is not served at $origin/"
call() { status -X POST -H 'Content-Type: application/json' -d '["from the test"]' "$@"; }
[ "$(call "$origin/bridge/runtime.LogWarning")" = 403 ] || fail "the bridge answered without the token"
[ "$(call -H "X-Orvane-Token: $token" -H 'Origin: http://evil.example' \
  "$origin/bridge/runtime.LogWarning")" = 403 ] || fail "the bridge answered another origin"
[ "$(call -H "X-Orvane-Token: $token" "$origin/bridge/runtime.LogWarning")" = 200 ] ||
  fail "the bridge refused its token"
call -H "X-Orvane-Token: $token" "$origin/bridge/runtime.Quit" >/dev/null || true
tries=0
while kill -0 "$pid" 2>/dev/null; do
  tries=$((tries + 1))
  [ $tries -le 300 ] || fail "the launcher did not end within 30 s of quitting"
  sleep 0.1
done
wait "$pid" || fail "the launcher ended with status $?"
pid=
echo "system browser under Wine: $origin got the page, the bridge kept to its token, quit ended the launcher"
