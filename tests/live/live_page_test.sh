#!/bin/sh
# The live page in Debian's Chromium: a simulated session published by
# `tallix --once --publish file://...` once played (every board complete, so
# travellers show), and another session played with other cards, which the
# page must take in as an update; live_page_check.mjs checks both.
# puppeteer-core and axe-core are installed from npm into the build folder.
#   live_page_test.sh SOURCE_DIR BINARY_DIR [SCREENSHOT_DIR]
set -eu
src=$1 bin=$2 shots=${3:-}
[ -x /usr/bin/chromium ] || { echo "no /usr/bin/chromium"; exit 77; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "no node or npm"; exit 77; }
npm_dir=$bin/live_npm
if [ ! -d "$npm_dir/node_modules/puppeteer-core" ] || [ ! -d "$npm_dir/node_modules/axe-core" ]; then
  mkdir -p "$npm_dir"
  [ -f "$npm_dir/package.json" ] || echo '{"private": true}' >"$npm_dir/package.json"
  (cd "$npm_dir" && npm install --no-audit --no-fund puppeteer-core@22 axe-core@4 >npm.log 2>&1) ||
    { echo "npm install failed:"; tail -5 "$npm_dir/npm.log"; exit 77; }
fi

work=$(mktemp -d /tmp/tallix_live_page.XXXXXX)
trap 'rm -rf "$work"' EXIT
publish() {  # SEED FOLDER
  drive=$work/drive$1
  mkdir -p "$drive/Bridgemate"
  cp "$src/share/SPOOLTEMPL.HTM" "$drive/Bridgemate/"
  "$bin/tools/simulator/tallix_simulate" --drive-c "$drive" --tables 5 --round-seconds 0 \
    --seed "$1" --title "Club pairs" >"$work/sim$1.out" 2>&1
  LC_TIME=C "$bin/src/app/tallix" --once --drive-c "$drive" --log "$work/log$1.txt" \
    --publish "file://$2/" >"$work/once$1.out" 2>&1 || { cat "$work/once$1.out"; exit 1; }
}
publish 7 "$work/site"
publish 8 "$work/next"
for f in live.html live.css live.js ranking.json RankingTable.htm; do
  [ -f "$work/site/$f" ] || { echo "not published: $f"; ls -la "$work/site"; exit 1; }
done
cd "$npm_dir"
node "$src/tests/live/live_page_check.mjs" "$work/site" "$work/next/ranking.json" $shots
