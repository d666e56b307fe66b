#!/usr/bin/env bash
# Starts the echo service on a port of the system's choice, sends two texts with the echo client
# and checks that both come back; then stops the service with SIGTERM.
set -euo pipefail
service=$1 client=$2
log=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
"$service" 0 > "$log" &
pid=$!
for _ in $(seq 100); do grep -q '^listening on ' "$log" && break; sleep 0.05; done
address=$(sed -n 's/^listening on //p' "$log")
[ -n "$address" ] || { echo "service did not start"; cat "$log"; exit 1; }
output=$("$client" "$address" hello "你好")
echo "$output"
grep -qx 'echo: hello' <<< "$output"
grep -qx 'echo: 你好' <<< "$output"
kill -TERM "$pid"
wait "$pid"
