#!/usr/bin/env bash
# Starts the web server on a loopback port of the system's choice over a copy of www, fetches a
# page, sees a changed file served anew and a missing one answered 404, and stops it with SIGTERM,
# which must end it with status 0.
set -euo pipefail
server=$1
here=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp) errors=$(mktemp) folder=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$log" "$errors" "$folder"' EXIT
cp -r "$here/www/." "$folder"
"$server" --port 0 --dir "$folder" > "$log" 2> "$errors" &
pid=$!
for _ in $(seq 100); do grep -qx ready "$log" && break; sleep 0.05; done
grep -qx ready "$log" || { echo "the web server did not get ready"; cat "$errors"; exit 1; }
port=$(sed -n 's/^corvane-web-server: listening on .*:\([0-9]*\)$/\1/p' "$errors")
web="http://127.0.0.1:$port"

curl -sf --max-time 10 "$web/index.html" | cmp - "$here/www/index.html"
[ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$web/missing.html")" = 404 ]
[ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 --path-as-is "$web/../../etc/passwd")" = 404 ]
echo 'changed' > "$folder/index.html"
for _ in $(seq 100); do [ "$(curl -s --max-time 10 "$web/index.html")" = changed ] && break; sleep 0.05; done
[ "$(curl -s --max-time 10 "$web/index.html")" = changed ]

kill -TERM "$pid"
wait "$pid"
