#!/usr/bin/env bash
# Starts demo-service on a loopback port of the system's choice, calls its Calculator with the
# example client over TCP and over UDP on the same port number, stores and reads a value in its
# remote cache, and stops it with SIGTERM, which must end it with status 0. A service without a
# token must refuse to start.
set -euo pipefail
service=$1 client=$2 udpClient=$3 cacheClient=$4
if CORVANE_TOKEN= "$service" --port 0 2>/dev/null; then echo "started without a token"; exit 1; fi

log=$(mktemp) errors=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log" "$errors"' EXIT
CORVANE_TOKEN=example-token "$service" --port 0 --root "$(dirname "$log")" --http-port 0 > "$log" 2> "$errors" &
pid=$!
for _ in $(seq 100); do grep -qx ready "$log" && break; sleep 0.05; done
grep -qx ready "$log" || { echo "demo-service did not get ready"; cat "$errors"; exit 1; }
port=$(sed -n 's/^demo-service: listening on .*:\([0-9]*\)$/\1/p' "$errors")
httpPort=$(sed -n 's/^demo-service: http on .*:\([0-9]*\)$/\1/p' "$errors")

# The same Calculator over the web dialects, with peers we did not write.
web="http://127.0.0.1:$httpPort"
output=$(curl -s --max-time 10 -d '{"jsonrpc":"2.0","method":"calculator.add","params":[2,3],"id":1}' "$web/jsonrpc")
echo "$output"
[ "$output" = '{"jsonrpc":"2.0","result":5,"id":1}' ]
output=$(curl -s --max-time 10 "$web/calculator/add?a=1&b=2")
echo "$output"
[ "$output" = 3 ]
if command -v python3 > /dev/null; then
  output=$(python3 -c "import xmlrpc.client; print(xmlrpc.client.ServerProxy('$web/xmlrpc').calculator.add(20, 22))")
  echo "$output"
  [ "$output" = 42 ]
fi

output=$(CORVANE_TOKEN=example-token "$client" "127.0.0.1:$port")
echo "$output"
grep -qx '2 + 3 = 5' <<< "$output"
grep -qx 'echo: 你好' <<< "$output"
grep -qx 'failed: 函数执行异常，详细信息：函数内部发生异常，信息：on purpose' <<< "$output"
if CORVANE_TOKEN=wrong "$client" "127.0.0.1:$port" 2>/dev/null; then echo "a wrong token was admitted"; exit 1; fi

output=$("$udpClient" "127.0.0.1:$port")
echo "$output"
grep -qx 'udp: 2 + 3 = 5' <<< "$output"

output=$(CORVANE_TOKEN=example-token "$cacheClient" "127.0.0.1:$port")
echo "$output"
grep -qx 'cache: 你好' <<< "$output"
grep -qx 'cache after remove: gone' <<< "$output"

kill -TERM "$pid"
wait "$pid"
