#!/usr/bin/env python3
"""A WebSocket peer built on python3-websockets, for the tests of both roles.

client URL: talks to a WebSocket service that echoes each whole message (text or binary) and
    answers pings with their payload; prints one line per check, then closes in order.
server RESULTS: listens on 127.0.0.1, prints its port, and for each connection sends a text, a
    fragmented binary message and a ping it waits the pong for, then reads one message and
    closes with 1000 "bye"; writes one line per check to the file RESULTS.
"""
import asyncio
import sys

import websockets


async def run_client(url):
    async with websockets.connect(url, max_size=None, compression=None) as ws:
        await ws.send("hello 中文")
        print("text", await ws.recv() == "hello 中文", flush=True)
        await ws.send(["frag", "mented"])
        print("fragments", await ws.recv() == "fragmented", flush=True)
        big = bytes(i % 251 for i in range(200000))
        await ws.send(big)
        print("binary", await ws.recv() == big, flush=True)
        pong = await ws.ping(b"abc")
        await asyncio.wait_for(pong, 5)
        print("ping", True, flush=True)
        await ws.close(1000, "done")
        print("close", ws.close_code, flush=True)


async def serve_one(ws, *_):
    log = open(sys.argv[2], "w")
    await ws.send("greet")
    await ws.send([b"ab", b"cd", b"ef"])
    pong = await ws.ping(b"xyz")
    try:
        await asyncio.wait_for(pong, 5)
        print("pong True", file=log, flush=True)
    except asyncio.TimeoutError:
        print("pong False", file=log, flush=True)
    message = await ws.recv()
    print("message", message in ("joined message", b"joined message"), file=log, flush=True)
    await ws.close(1000, "bye")
    print("closed", ws.close_code, file=log, flush=True)


async def run_server(handler=serve_one):
    async with websockets.serve(handler, "127.0.0.1", 0, compression=None) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Future()


if __name__ == "__main__":
    if sys.argv[1] == "client":
        asyncio.run(run_client(sys.argv[2]))
    else:
        asyncio.run(run_server())
