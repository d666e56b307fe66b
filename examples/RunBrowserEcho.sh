#!/usr/bin/env bash
# Opens www/ws.html of demo-service in headless Chromium: the page's script opens the WebSocket at
# "/ws", sends a text and writes the echo into the page, whose DOM must then show it. Exits 77
# (skipped) when Chromium is not installed.
set -euo pipefail
service=$1
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/StartDemoService.sh"

dom=$(timeout 60 "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$root/profile" \
  --virtual-time-budget=5000 --dump-dom "http://127.0.0.1:$httpPort/ws.html" 2> "$root/browser.log" || true)
grep -q '<p id="echo">echo: ping from the page</p>' <<< "$dom" || {
  echo "the page shows no echo:"; echo "$dom"; tail -20 "$root/browser.log"; exit 1; }
echo "the page shows the echo"

kill -TERM "$pid"
wait "$pid"
