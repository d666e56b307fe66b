#!/usr/bin/env bash
# Starts demo-service with a fresh root folder on a loopback port of the system's choice, pushes
# a file of a few chunks into it with the example client and compares the copy byte for byte. A
# save path that climbs out of the root must be refused and leave nothing behind.
set -euo pipefail
service=$1 client=$2

work=$(mktemp -d) log=$(mktemp) errors=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work" "$log" "$errors"' EXIT
mkdir "$work/root" "$work/root/media"
head -c 3000000 /dev/urandom > "$work/clip.bin"
CORVANE_TOKEN=example-token "$service" --port 0 --root "$work/root" > "$log" 2> "$errors" &
pid=$!
for _ in $(seq 100); do grep -qx ready "$log" && break; sleep 0.05; done
grep -qx ready "$log" || { echo "demo-service did not get ready"; cat "$errors"; exit 1; }
port=$(sed -n 's/^demo-service: listening on .*:\([0-9]*\)$/\1/p' "$errors")

output=$(CORVANE_TOKEN=example-token "$client" "127.0.0.1:$port" "$work/clip.bin" media/clip.bin)
echo "$output"
grep -qx 'pushed 3000000 bytes to media/clip.bin' <<< "$output"
cmp "$work/clip.bin" "$work/root/media/clip.bin"

if CORVANE_TOKEN=example-token "$client" "127.0.0.1:$port" "$work/clip.bin" ../escaped.bin 2>/dev/null; then
  echo "a save path outside the root was taken"; exit 1
fi
[ ! -e "$work/escaped.bin" ] || { echo "a file was written outside the root"; exit 1; }

kill -TERM "$pid"
wait "$pid"
