#!/bin/sh
# A phone's page on the display's own server: a session plays in the
# simulator, `tallix --headless --serve` follows it, and room_page_check.mjs
# holds the page open in Chromium while the new rankings are pushed to it.
#   room_page_test.sh SOURCE_DIR BINARY_DIR
set -eu
src=$1 bin=$2
[ -x /usr/bin/chromium ] || { echo "no /usr/bin/chromium"; exit 77; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "no node or npm"; exit 77; }
npm_dir=$bin/live_npm
if [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
  mkdir -p "$npm_dir"
  [ -f "$npm_dir/package.json" ] || echo '{"private": true}' >"$npm_dir/package.json"
  (cd "$npm_dir" && npm install --no-audit --no-fund puppeteer-core@22 axe-core@4 >npm.log 2>&1) ||
    { echo "npm install failed:"; tail -5 "$npm_dir/npm.log"; exit 77; }
fi

work=$(mktemp -d /tmp/tallix_room_page.XXXXXX)
sim="" display=""
cleanup() {
  # A killed child's status is not the test's.
  { [ -n "$display" ] && kill "$display" 2>/dev/null && wait "$display" 2>/dev/null; } || true
  { [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT
drive=$work/drive
mkdir -p "$drive/Bridgemate"
cp "$src/share/SPOOLTEMPL.HTM" "$drive/Bridgemate/"
"$bin/tools/simulator/tallix_simulate" --drive-c "$drive" --tables 7 --round-seconds 3 \
  --seed 3 --title "Club pairs" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -s "$drive/Bridgemate/Live.bws" ] && break; sleep 0.1; done
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
: >"$work/display.out"
LC_TIME=C "$bin/src/app/tallix" --headless --drive-c "$drive" --log "$work/log.txt" \
  --refresh-ms 60000 --serve "$port" --serve-address 127.0.0.1 >"$work/display.out" 2>&1 &
display=$!
for _ in $(seq 100); do
  grep -q "Serving the live page at http://127.0.0.1:$port/" "$work/display.out" && break
  kill -0 "$display" 2>/dev/null || { cat "$work/display.out"; exit 1; }
  sleep 0.1
done
cd "$npm_dir"
node "$src/tests/live/room_page_check.mjs" "http://127.0.0.1:$port/" \
  "$drive/Bridgemate/ranking.json" 3 || { tail -20 "$work/display.out"; exit 1; }
