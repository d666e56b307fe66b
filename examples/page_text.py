#!/usr/bin/python3
"""Opens URL in headless Chromium and waits until the element with id ELEMENT holds text that
starts with PREFIX; prints that text. Exits 1 when the deadline passes first, 77 when Chromium is
missing. It drives the browser over its debugging pipe, so it waits for the page's own scripts
however slow the machine is."""
import json, os, shutil, subprocess, sys, tempfile, time

def AsDescriptors(commands, replies):
    # Copies first: a pipe end that already is 3 or 4 would otherwise keep its close-on-exec flag.
    commands, replies = os.dup(commands), os.dup(replies)
    os.dup2(commands, 3)
    os.dup2(replies, 4)

def main():
    url, element, prefix = sys.argv[1:4]
    deadline = time.monotonic() + float(sys.argv[4] if len(sys.argv) > 4 else 60)
    browser = shutil.which("chromium")
    if not browser:
        print("chromium is not installed: skipped")
        return 77
    commands_read, commands_write = os.pipe()   # the browser reads commands from fd 3
    replies_read, replies_write = os.pipe()     # and writes replies to fd 4
    profile = tempfile.mkdtemp()
    child = subprocess.Popen(
        [browser, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
         "--user-data-dir=" + profile, "about:blank"],
        close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=lambda: AsDescriptors(commands_read, replies_write))
    os.close(commands_read)
    os.close(replies_write)
    pending = b""
    next_id = 0

    def call(method, params=None, session=None):
        nonlocal pending, next_id
        next_id += 1
        message = {"id": next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(commands_write, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in pending:
                chunk = os.read(replies_read, 65536)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                pending += chunk
            text, pending = pending.split(b"\0", 1)
            reply = json.loads(text)
            if reply.get("id") == next_id:
                if "error" in reply:
                    raise RuntimeError(reply["error"])
                return reply["result"]

    try:
        target = call("Target.createTarget", {"url": url})["targetId"]
        session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        expression = "(document.getElementById(%s) || {}).textContent || ''" % json.dumps(element)
        text = ""
        while time.monotonic() < deadline:
            result = call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
            text = result["result"].get("value", "")
            if text.startswith(prefix):
                print(text)
                return 0
            time.sleep(0.1)
        print("the page still shows: " + text)
        return 1
    finally:
        try:
            call("Browser.close")
        except Exception:
            pass
        child.wait(timeout=10)
        shutil.rmtree(profile, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
