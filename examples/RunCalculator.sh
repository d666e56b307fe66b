#!/usr/bin/env bash
# Starts demo-service on a loopback port of the system's choice, calls its Calculator with the
# example client over TCP and over UDP on the same port number, stores and reads a value in its
# remote cache, and stops it with SIGTERM, which must end it with status 0. A service without a
# token must refuse to start. Its HTTP port must serve the files of ROOT/www, echo posts to
# "/echo" and WebSocket messages at "/ws", and take CorvaneRpc calls after the upgrade.
set -euo pipefail
service=$1 client=$2 udpClient=$3 cacheClient=$4 upgradeClient=$5
here=$(cd "$(dirname "$0")" && pwd)
if CORVANE_TOKEN= "$service" --port 0 2>/dev/null; then echo "started without a token"; exit 1; fi

source "$here/StartDemoService.sh"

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

# The rest of the HTTP side: a file of www, the echo page, the 404 of the default plugin.
curl -sf --max-time 10 "$web/index.html" | cmp - "$here/www/index.html"
output=$(curl -s --max-time 10 --data-binary 'echo me, 你好' "$web/echo")
echo "$output"
[ "$output" = 'echo me, 你好' ]
[ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$web/missing.html")" = 404 ]
# The WebSocket echo with a peer we did not write: a text, a fragmented binary message, a ping.
if /usr/bin/python3 -c 'import websockets' 2> /dev/null; then
  output=$(/usr/bin/python3 - "ws://127.0.0.1:$httpPort/ws" <<'PY'
import asyncio, sys, websockets
async def main():
    async with websockets.connect(sys.argv[1], open_timeout=10) as socket:
        await socket.send("你好, socket")
        print("text", await asyncio.wait_for(socket.recv(), 10))
        await socket.send([b"ab", b"cd", b"ef"])
        print("binary", await asyncio.wait_for(socket.recv(), 10))
        await asyncio.wait_for(await socket.ping(b"beat"), 10)
        print("pong")
    print("close", socket.close_code)
asyncio.run(main())
PY
)
  echo "$output"
  [ "$output" = $'text 你好, socket\nbinary b\'abcdef\'\npong\nclose 1000' ]
else
  echo "python3-websockets is missing: the WebSocket echo is not checked"
fi
# CorvaneRpc through the upgrade of the same HTTP port.
output=$(CORVANE_TOKEN=example-token "$upgradeClient" "127.0.0.1:$httpPort")
echo "$output"
[ "$output" = 'upgrade: 20 + 22 = 42' ]
if CORVANE_TOKEN=wrong "$upgradeClient" "127.0.0.1:$httpPort" 2>/dev/null; then echo "a wrong token was upgraded"; exit 1; fi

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
