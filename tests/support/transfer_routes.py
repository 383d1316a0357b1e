"""Scripted download routes of the loopback server, for the HTTP client of
the product-line libraries.

Installed by loopback_server.py (install(module)). A route answers GET and
HEAD at its path with the status, size and file time it was given:

  route <path> <status> <mtime|-> <size> [noims]
      <status>  an HTTP status, or "stall": 200 whose body stops after 4 bytes
      <mtime>   seconds since 1970 sent as Last-Modified; "-" sends none
      <size>    body bytes (a repeating pattern, streamed), also Content-Length;
                "@<file>" sends the bytes of that file instead, read at each request
      noims     answer as if no If-Modified-Since had come; without it a file
                time not later than If-Modified-Since answers 304
Requests are recorded like every other (method, path, headers).
"""
import email.utils
import time

ROUTES = {}
PATTERN = bytes(range(256)) * 256  # 64 KiB


def command(args):
    if len(args) < 4 or not args[0].startswith("/"):
        return "error usage: route <path> <status|stall> <mtime|-> <size|@file> [noims]"
    path, status, mtime, size = args[:4]
    ROUTES[path] = {
        "status": status,
        "mtime": None if mtime == "-" else int(mtime),
        "file": size[1:] if size.startswith("@") else None,
        "size": 0 if size.startswith("@") else int(size),
        "ims": "noims" not in args[4:],
    }
    return "ok"


def body_of(route):
    """The file's bytes of a file route (empty when it is gone), else None."""
    if route["file"] is None:
        return None
    try:
        with open(route["file"], "rb") as source:
            return source.read()
    except OSError:
        return b""


def not_modified(handler, route):
    header = handler.headers.get("If-Modified-Since")
    if not route["ims"] or route["mtime"] is None or not header:
        return False
    try:
        since = email.utils.parsedate_to_datetime(header).timestamp()
    except (TypeError, ValueError):
        return False
    return route["mtime"] <= since


def answer(handler, with_body):
    handler.record()
    route = ROUTES.get(handler.path.split("?")[0])
    if route is None:
        return handler.reply(404, b"no route", "text/plain")
    stall = route["status"] == "stall"
    code = 304 if not_modified(handler, route) else 200 if stall else int(route["status"])
    handler.send_response(code)
    if route["mtime"] is not None:
        handler.send_header("Last-Modified", email.utils.formatdate(route["mtime"], usegmt=True))
    if code == 304:
        handler.end_headers()
        return
    body = body_of(route)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(route["size"] if body is None else len(body)))
    handler.end_headers()
    if not with_body:
        return
    if body is not None:
        handler.wfile.write(body)
        return
    if stall:
        handler.wfile.write(PATTERN[:4])
        handler.wfile.flush()
        time.sleep(600)
        return
    left = route["size"]
    while left > 0:
        chunk = PATTERN[:min(left, len(PATTERN))]
        handler.wfile.write(chunk)
        left -= len(chunk)


def install(server):
    handler = server.Handler
    plain_get = handler.do_GET

    def do_get(self):
        if self.path.startswith("/transfer/"):
            return answer(self, True)
        return plain_get(self)

    def do_head(self):
        if self.path.startswith("/transfer/"):
            return answer(self, False)
        self.record()
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    handler.do_GET = do_get
    handler.do_HEAD = do_head
