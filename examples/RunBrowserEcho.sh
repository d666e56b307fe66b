#!/usr/bin/env bash
# Opens www/ws.html of demo-service in headless Chromium: the page's script opens the WebSocket at
# "/ws", sends a text and writes the echo into the page, which must then show it. Exits 77
# (skipped) when Chromium is not installed.
set -euo pipefail
service=$1
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/StartDemoService.sh"

shown=$(/usr/bin/python3 "$here/page_text.py" "http://127.0.0.1:$httpPort/ws.html" echo "echo: " 60) || {
  status=$?; echo "$shown"; exit "$status"; }
[ "$shown" = "echo: ping from the page" ] || { echo "the page shows: $shown"; exit 1; }
echo "the page shows the echo"

kill -TERM "$pid"
wait "$pid"
