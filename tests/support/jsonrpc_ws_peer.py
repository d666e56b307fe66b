#!/usr/bin/env python3
"""A JSON-RPC 2.0 peer over WebSocket, built on python3-websockets.

client URL: calls the Calculator of a JSON-RPC WebSocket service and prints each reply text as it
    came: a call with a numeric id, a request sent in three fragments, and a call that follows a
    notification (the notification itself must get no reply).
server: listens on 127.0.0.1 and prints its port. "peer.add" is answered first with a binary
    frame that looks like a reply (a client must ignore it), then with the sum in a text message
    of three fragments whose id is a number; any other method gets error -32601 "no such".
"""
import asyncio
import json
import sys

import websockets

from ws_peer import run_server


async def run_client(url):
    async with websockets.connect(url, compression=None) as ws:
        await ws.send('{"jsonrpc":"2.0","method":"calculator.add","params":[2,3],"id":7}')
        print(await ws.recv(), flush=True)
        await ws.send(['{"jsonrpc":"2.0","method":"calculator.echo",', '"params":["分片"],', '"id":"f"}'])
        print(await ws.recv(), flush=True)
        await ws.send('{"jsonrpc":"2.0","method":"calculator.touch","params":[]}')
        await ws.send('{"jsonrpc":"2.0","method":"calculator.add","params":{"b":1,"a":4},"id":8}')
        print(await ws.recv(), flush=True)


async def serve(ws, *_):
    async for message in ws:
        request = json.loads(message)
        if request["method"] == "peer.add":
            sign = int(request["id"])
            await ws.send(json.dumps({"jsonrpc": "2.0", "result": -1, "id": sign}).encode())
            text = json.dumps({"jsonrpc": "2.0", "result": sum(request["params"]), "id": sign})
            await ws.send([text[:10], text[10:20], text[20:]])
        else:
            error = {"code": -32601, "message": "no such"}
            await ws.send(json.dumps({"jsonrpc": "2.0", "error": error, "id": request["id"]}))


if __name__ == "__main__":
    if sys.argv[1] == "client":
        asyncio.run(run_client(sys.argv[2]))
    else:
        asyncio.run(run_server(serve))
