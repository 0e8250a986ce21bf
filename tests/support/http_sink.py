#!/usr/bin/python3
"""An HTTP server for tests: python3's http.server on 127.0.0.1, its port chosen by the system.

    http_sink.py FOLDER [--status CODE] [--silent] [--port N]

Prints "port N" once it listens. Every POST is written to FOLDER as N.json: its path, its headers (names
in lower case), its body as text and, for a form, the form's fields as urllib reads them; mode 0600. It answers with CODE (default 200) and a small JSON
body, {"ok": true} or, for an error, {"ok": false, "description": "..."}. --silent: connections are
taken and never answered. --port: listen on N (a port a test's server had before), not one the system
chooses. Ends on SIGTERM.
"""
import http.server
import json
import os
import signal
import sys
import threading
import time
import urllib.parse

folder = sys.argv[1]
args = sys.argv[2:]
status = int(args[args.index("--status") + 1]) if "--status" in args else 200
silent = "--silent" in args
port = int(args[args.index("--port") + 1]) if "--port" in args else 0
lock = threading.Lock()
received = 0


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        global received
        if silent:
            time.sleep(3600)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with lock:
            received += 1
            path = os.path.join(folder, "%d.json" % received)
        record = {"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()},
                  "body": body.decode("utf-8")}
        if self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            record["form"] = {k: v[0] for k, v in urllib.parse.parse_qs(record["body"]).items()}
        fd = os.open(path + ".part", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        answer = {"ok": True} if status < 300 else {"ok": False, "description": "Bad Request: chat not found"}
        data = json.dumps(answer).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, format, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
server.daemon_threads = True
signal.signal(signal.SIGTERM, lambda signum, frame: os._exit(0))
print("port", server.server_address[1], flush=True)
server.serve_forever()
