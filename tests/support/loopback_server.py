#!/usr/bin/env python3
"""Loopback stand-in for the network's servers, for the tests only.

Written from the wire documents alone, sharing no code with the client, so
that a mistake in the client's XML is not mirrored here. It listens on
127.0.0.1 on two ports the system picks, or on the two it is asked for when
they are free (HTTP and HTTPS; the test CA and the
server certificate are made at start with the openssl command), prints
"READY <http port> <https port>" and then takes one command a line on standard
input, answering one line each (see COMMANDS). End of input stops it.
    loopback_server.py <folder> [--state <folder>] [--ports <http> <https>]
The first folder receives the certificates of the run; with a state folder
the network's accounts, profiles, members and public directory last from run
to run there (network_state.py), else the server starts empty.

Serves:
  GET  /directory          the network directory (variant set by a command)
  GET  /data/<n>           n bytes of a repeating pattern
  GET  /stall              headers and a few bytes, then nothing
  GET  /slow               150 bytes in 3 seconds
  GET  /redirect?to=<url>  302 to the url
  GET, HEAD /transfer/...  scripted download routes (transfer_routes.py)
  POST any other path      a client-server request, dispatched on the element
                           of its payload (HANDLERS); the path is recorded so
                           that tests see which endpoint a message went to
  PUT  any path            records the two upload token headers, the body
                           length and its MD5 digest, answers the set PUT reply

To answer a further request kind, add one function decorated with
@handles("Element") that returns the inner XML of the response element.
"""
import base64
import hashlib
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import struct
import zlib
import urllib.parse
import xml.etree.ElementTree as ET

ACCOUNTS = {"alice": "wonderland", "bob": "builder", "carol": "singer"}
ACCOUNT_GUIDS = {"alice": "A11CE000000000000000000000000001", "bob": "B0B00000000000000000000000000002",
                 "carol": "CA401000000000000000000000000003"}

STATE_LOCK = threading.Lock()
STATE = {
    "directory": "endpoints",
    "fault": "none",
    "fault_arg": 0.0,
    "put_reply": "",
    "put_delay": 0.0,
    "requests": [],
    "connections": 0,
}
PORTS = {"http": 0, "https": 0}
HANDLERS = {}


# --- Product update downloads (begin) ---------------------------------------
# GET /update/<name> answers an installer of fixed bytes, GET /update/<name>.sig
# its detached signature (Base64 RSA PKCS #1 v1.5 over SHA-1), made at test
# time with openssl by a key made for this run. "update_sig <mode>" chooses
# the signature: signed | unsigned (404) | otherkey | otherfile;
# "update_key" answers the public key (Base64 DER) that the client checks.
UPDATE_LOCK = threading.Lock()
UPDATE = {"mode": "signed", "ready": False}


def update_path(name):
    return os.path.join(sys.argv[1], name)


def update_keys():
    with UPDATE_LOCK:
        if not UPDATE["ready"]:
            for key in ("update", "update-other"):
                run_openssl("genrsa", "-out", update_path(key + ".key"), "1024")
                run_openssl("rsa", "-in", update_path(key + ".key"), "-pubout", "-outform", "DER",
                            "-out", update_path(key + ".der"))
            UPDATE["ready"] = True


def update_installer(name):
    return (b"installer " + name.encode() + b"\n") * 2000


def update_signature(name):
    update_keys()
    with UPDATE_LOCK:
        mode = UPDATE["mode"]
    if mode == "unsigned":
        return None
    signed = update_installer(name + ".other" if mode == "otherfile" else name)
    key = "update-other" if mode == "otherkey" else "update"
    with open(update_path("signed.bin"), "wb") as out:
        out.write(signed)
    result = subprocess.run(["openssl", "dgst", "-sha1", "-sign", update_path(key + ".key"),
                             update_path("signed.bin")], check=True, stdout=subprocess.PIPE)
    return base64.b64encode(result.stdout)


def update_reply(path):
    name = path[len("/update/"):]
    if name.endswith(".sig"):
        signature = update_signature(name[:-4])
        return (404, b"no signature", "text/plain") if signature is None else (200, signature, "text/plain")
    return 200, update_installer(name), "application/octet-stream"


def update_command(name, args):
    if name == "update_sig" and args:
        with UPDATE_LOCK:
            UPDATE["mode"] = args[0]
        return "ok"
    if name == "update_key":
        update_keys()
        with open(update_path("update.der"), "rb") as der:
            return base64.b64encode(der.read()).decode()
    return "error unknown command"
# --- Product update downloads (end) -----------------------------------------


def handles(element):
    def register(function):
        HANDLERS[element] = function
        return function
    return register


def ack(code=0, errors=()):
    parts = ["<ACK><ACKCode>%d</ACKCode>" % code]
    for error_code, description in errors:
        parts.append("<Error><ErrorCode>%d</ErrorCode><ErrorContext>server</ErrorContext>"
                     "<ErrorDescription>%s</ErrorDescription></Error>" % (error_code, description))
    parts.append("</ACK>")
    return "".join(parts)


def general_error(code, description):
    return "<GeneralErrorResponse/>" + ack(1, [(code, description)])


def text_of(payload, name):
    child = payload.find(name)
    return child.text or "" if child is not None else None


@handles("ClientLogin")
def client_login(payload, record):
    user = text_of(payload, "Username")
    if not network_state.password_matches(ACCOUNTS.get(user), text_of(payload, "Password")):
        return general_error(4002, "Invalid user name or password")
    return ("<ClientLoginResponse><ClientGUID>%s</ClientGUID><IsFirewalled>false</IsFirewalled>"
            "<AdMaxRunningTime>30</AdMaxRunningTime><HomeProxyNodeID>node-1</HomeProxyNodeID>"
            "<HomeProxyHostname>127.0.0.1</HomeProxyHostname><HomeProxyPort>5272</HomeProxyPort>"
            "</ClientLoginResponse>" % ACCOUNT_GUIDS[user]) + ack()


@handles("ClientLogoff")
def client_logoff(payload, record):
    return "<ClientLogoffResponse/>" + ack()


@handles("ClientRelay")
def client_relay(payload, record):
    # Kept for the test to compare with what the peer was sent.
    record["peer"] = text_of(payload, "PeerGUID") or ""
    record["data"] = text_of(payload, "Data") or ""
    return "<ClientRelayResponse/>" + ack()


@handles("UploadSessionStart")
def upload_session_start(payload, record):
    ticket = text_of(payload, "Ticket")
    if not ticket:
        return general_error(5001, "No ticket")
    endpoint = "https://127.0.0.1:%d/upload/%s" % (PORTS["https"], urllib.parse.quote(ticket))
    return "<UploadSessionStartResponse><Endpoint>%s</Endpoint></UploadSessionStartResponse>" % endpoint + ack()


@handles("UploadSessionEnd")
def upload_session_end(payload, record):
    record["completion"] = text_of(payload, "CompletionCode") or ""
    return "<UploadSessionEndResponse/>" + ack()


def directory_document(variant):
    business = "http://127.0.0.1:%d/business" % PORTS["http"]
    secure = "https://127.0.0.1:%d" % PORTS["https"]
    current, required = "2.0.0.1", "1.0.0.0"
    if variant == "newer":
        current = "2.5.0.0"
    if variant == "required":
        current, required = "3.0.0.0", "3.0.0.0"
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?><NetworkDirectory>',
        "<ServerLocation><Business>%s</Business><Search>%s/search</Search>"
        "<RedirectURL>%s/redirect-home</RedirectURL></ServerLocation>" % (business, secure, secure),
        "<ClientVersion><Required>%s</Required><Current>%s</Current>"
        "<UpdateURL>%s/update</UpdateURL></ClientVersion>" % (required, current, secure),
        "<UpdateFrequency><Ping>300</Ping><PublicAlbum>900</PublicAlbum>"
        "<RoutingServerPing>45</RoutingServerPing></UpdateFrequency>",
        "<InitialContact><ClientGUID>C0FFEE00000000000000000000000003</ClientGUID>"
        "<Username>welcome</Username><Alias>Welcome</Alias></InitialContact>",
        "<RequiredTwinspotSignatureType>0001</RequiredTwinspotSignatureType>",
        "<MaxPublicUpload>25</MaxPublicUpload><PublicSearchEnabled>true</PublicSearchEnabled>",
    ]
    if variant == "message":
        parts.append("<ServerMessage><ServerMessageText>Maintenance tonight</ServerMessageText>"
                     "<ContinueAfterMessage>false</ContinueAfterMessage></ServerMessage>")
    if variant in ("endpoints", "oversize", "exact", "under"):
        # ClientLogin (2) to the secure endpoint, ClientLogoff (3) to its own.
        parts.append("<MessageEndpoints><DefaultEndpoint><FQDN>%s/default</FQDN></DefaultEndpoint>"
                     "<SpecificEndpoint><FQDN>%s/login</FQDN><MessageID>2</MessageID></SpecificEndpoint>"
                     "<SpecificEndpoint><FQDN>%s/logoff</FQDN><MessageID>3</MessageID></SpecificEndpoint>"
                     "</MessageEndpoints>" % (secure, secure, secure))
    if variant == "specific_only":
        parts.append("<MessageEndpoints><SpecificEndpoint><FQDN>%s/login</FQDN><MessageID>2</MessageID>"
                     "</SpecificEndpoint></MessageEndpoints>" % secure)
    parts.append("</NetworkDirectory>")
    body = "".join(parts).encode()
    sizes = {"oversize": 40 * 1024, "exact": 32768, "under": 32767}
    if variant in sizes:
        body += b" " * (sizes[variant] - len(body))
    return body


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; with Nagle's algorithm the
    # body would wait for the client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, format, *args):
        pass  # request lines would carry the tests' tokens to the console

    def reply(self, status, body, content_type="text/xml"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, **fields):
        url = urllib.parse.urlsplit(self.path)
        entry = {"method": self.command, "path": url.path, "query": url.query}
        for name, value in self.headers.items():
            entry["header:" + name.lower()] = value
        entry.update(fields)
        with STATE_LOCK:
            STATE["requests"].append(entry)
        return entry

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        self.record()
        if url.path.startswith("/upnp/"):
            return signin_server.upnp_get(self, url.path)
        if url.path == "/directory":
            with STATE_LOCK:
                variant = STATE["directory"]
            if variant == "http500":
                return self.reply(500, b"directory unavailable")
            if variant == "stall":
                return self.stall()
            return self.reply(200, directory_document(variant))
        if url.path.startswith("/data/"):
            size = int(url.path[len("/data/"):])
            pattern = bytes(range(256))
            return self.reply(200, (pattern * (size // 256 + 1))[:size], "application/octet-stream")
        if url.path.startswith("/update/"):
            return self.reply(*update_reply(url.path))
        if url.path.startswith("/relay/"):
            return self.reply(*relay_file(url.path[len("/relay/"):]))
        if url.path == "/stall":
            return self.stall()
        if url.path == "/slow":
            return self.slow()
        if url.path == "/redirect":
            target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.reply(404, b"not found", "text/plain")

    def stall(self):
        self.send_response(200)
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        self.wfile.write(b"xxxx")  # few enough that the client's speed drops at once
        self.wfile.flush()
        time.sleep(600)

    def slow(self):
        # 10 bytes every 0.2 s for 3 s: never stalled, yet longer than the
        # tests' whole-transfer limit.
        self.send_response(200)
        self.send_header("Content-Length", "150")
        self.end_headers()
        for _ in range(15):
            self.wfile.write(b"s" * 10)
            self.wfile.flush()
            time.sleep(0.2)

    def do_POST(self):
        body = self.read_body()
        if self.path.startswith("/upnp/"):
            return signin_server.upnp_post(self, body)
        element = ""
        payload = None
        try:
            request = ET.fromstring(body).find("request")
            if request is not None and len(request):
                payload = request[0]
                element = payload.tag
        except ET.ParseError:
            element = "<unreadable>"
        entry = self.record(element=element, length=str(len(body)))
        with STATE_LOCK:
            fault, arg = STATE["fault"], STATE["fault_arg"]
        if fault == "delay":
            time.sleep(arg)
        if fault == "drop":
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if fault == "malformed":
            return self.reply(200, b"<?xml version=\"1.0\"?><message><response><ACK>")
        if fault == "missing":
            return self.reply(200, b"<?xml version=\"1.0\"?><message/>")
        if fault == "status500":
            return self.reply(500, b"<?xml version=\"1.0\"?><message><response>" + general_error(
                9000, "Internal").encode() + b"</response></message>")
        if fault == "zero":
            return self.reply(200, b"<message><response>" + ack().encode() + b"</response></message>\0tail")
        if fault == "huge":
            return self.reply(200, b" " * int(arg))
        handler = HANDLERS.get(element)
        inner = handler(payload, entry) if handler else general_error(1000, "Unknown request " + element)
        document = '<?xml version="1.0" encoding="UTF-8"?><message><response>%s</response></message>' % inner
        self.reply(200, document.encode())

    def do_PUT(self):
        body = self.read_body()
        self.record(length=str(len(body)), digest=hashlib.md5(body).hexdigest())
        with STATE_LOCK:
            reply, delay = STATE["put_reply"], STATE["put_delay"]
        time.sleep(delay)
        if reply == "drop":
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if reply == "okcrlf":
            return self.reply(200, b"\n\nOK\r\n", "text/plain")
        if reply == "big":
            return self.reply(200, b"R" * 5000, "text/plain")
        if reply == "status500":
            return self.reply(500, b"no room", "text/plain")
        self.reply(200, b"", "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Clients that hang up (time-outs, cancels, refused certificates) are
        # what many tests do; anything else is a fault of this server.
        if not issubclass(sys.exc_info()[0], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


class TlsServer(Server):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake runs on the request's own thread, so that a client
        # that stalls in it holds up nobody else.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return  # a client that refuses our certificate
        with STATE_LOCK:
            STATE["connections"] += 1
        super().finish_request(request, client_address)


def run_openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """A test CA, a server certificate for 127.0.0.1 signed by it, and a
    second CA that signed nothing (for the wrong-CA case)."""
    def path(name):
        return os.path.join(folder, name)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca", "other-ca"):
        run_openssl("req", "-x509", *ec, "-keyout", path(ca + ".key"), "-out", path(ca + ".pem"),
                    "-days", "2", "-subj", "/CN=Tulk Test " + ca)
    run_openssl("req", *ec, "-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1")
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run_openssl("x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.pem"))
    return path("server.pem"), path("server.key")


# ---------------------------------------------------------------------------
# Peer rig: members' state for the tests between client processes
# (tests/support/PeerRig). Each member's client fetches its directory at
# /member/<user name>/directory, whose endpoints carry the same prefix: every
# client comes from 127.0.0.1 without a cookie, so the path tells the server
# who is asking, where the real servers know it from the session.
# ---------------------------------------------------------------------------
import re
from xml.sax.saxutils import escape

MEMBERS = {}  # guid -> {"user", "key", "address", "port", "online", "alias"}
# guid -> the alias a member chose (CreateAccount, UpdateNetworkIdentity):
# kept by the network across sign-ins, as its member directory keeps it.
ALIASES = {}
PEER_STATE = {"router": 0, "identity": "router", "next_action": 1, "scheme": "https"}
PENDING_ACTIONS = {}  # guid -> [action dict]
MEMBER_PATH = re.compile(r"^/member/([A-Za-z0-9._-]+)/")


def asking_member(record):
    match = MEMBER_PATH.match(record.get("path", ""))
    user = match.group(1) if match else None
    return ACCOUNT_GUIDS.get(user)


def wrap_handler(element):
    """Registers the decorated function around the handler already there,
    which it is given as its first argument."""
    inner = HANDLERS[element]

    def register(function):
        HANDLERS[element] = lambda payload, record: function(inner, payload, record)
        return function
    return register


@wrap_handler("ClientLogin")
def member_login(inner, payload, record):
    answer = inner(payload, record)
    if "<ClientLoginResponse>" not in answer:
        return answer
    guid = ACCOUNT_GUIDS[text_of(payload, "Username")]
    with STATE_LOCK:
        MEMBERS[guid] = {"user": text_of(payload, "Username"), "key": text_of(payload, "PublicKey") or "",
                         "address": text_of(payload, "InternalIPAddress") or "127.0.0.1",
                         "port": int(text_of(payload, "InternalPort") or "0"), "online": True,
                         "alias": ALIASES.get(guid)}
        router = PEER_STATE["router"]
    if router:
        # The rig's router is every member's home proxy.
        answer = re.sub(r"<HomeProxyPort>\d+</HomeProxyPort>", "<HomeProxyPort>%d</HomeProxyPort>" % router, answer)
    return answer


@wrap_handler("ClientLogoff")
def member_logoff(inner, payload, record):
    guid = asking_member(record)
    with STATE_LOCK:
        if guid in MEMBERS:
            MEMBERS[guid]["online"] = False
    return inner(payload, record)


@wrap_handler("ClientRelay")
def member_relay(inner, payload, record):
    answer = inner(payload, record)
    data = text_of(payload, "Data") or ""
    with STATE_LOCK:
        action = {"id": "action-%d" % PEER_STATE["next_action"], "type": 3,
                  "from": asking_member(record) or "", "data": data}
        PEER_STATE["next_action"] += 1
        PENDING_ACTIONS.setdefault(text_of(payload, "PeerGUID") or "", []).append(action)
    return answer


@handles("GetPeerNetworkIdentity")
def get_peer_network_identity(payload, record):
    """Variants (command "identity"): router (behind the router, firewalled),
    direct (not firewalled, reached at 127.0.0.1 and its port), wrongkey
    (another member's key), nokey (an empty key)."""
    parts = ["<GetPeerNetworkIdentityResponse>"]
    with STATE_LOCK:
        variant, router = PEER_STATE["identity"], PEER_STATE["router"]
        for child in payload.findall("PeerGUID"):
            guid = child.text or ""
            member = MEMBERS.get(guid)
            if member is None:
                continue
            key = member["key"]
            if variant == "wrongkey":
                key = next((m["key"] for g, m in MEMBERS.items() if g != guid), "AAAA")
            elif variant == "nokey":
                key = ""
            direct = variant == "direct"
            parts.append(
                "<PeerNetworkIdentity><PeerGUID>%s</PeerGUID><Version>2.0.0.1</Version><Alias>%s</Alias>"
                "<Username>%s</Username><PublicKey>%s</PublicKey><Speed>0</Speed><Status>%s</Status>"
                "<ISOLanguage>en</ISOLanguage><ISOCountry>US</ISOCountry>"
                "<AcceptsAdultMaterial>false</AcceptsAdultMaterial><NetworkInfo>"
                "<MachineGUID>00000000000000000000000000000000</MachineGUID><IsFirewalled>%s</IsFirewalled>"
                "<ExternalIPAddress>%s</ExternalIPAddress><ExternalPort>%d</ExternalPort>"
                "<InternalIPAddress>%s</InternalIPAddress><InternalPort>%d</InternalPort>"
                "<HomeProxyNodeID>node-1</HomeProxyNodeID><HomeProxyHostname>127.0.0.1</HomeProxyHostname>"
                "<HomeProxyPort>%d</HomeProxyPort></NetworkInfo></PeerNetworkIdentity>"
                % (guid, escape(member.get("alias") or member["user"]), escape(member["user"]), escape(key),
                   "0001" if member["online"] else "0000", "false" if direct else "true",
                   member["address"], member["port"], member["address"], member["port"], router))
    parts.append("</GetPeerNetworkIdentityResponse>")
    return "".join(parts) + ack()


@handles("GetPendingActions")
def get_pending_actions(payload, record):
    with STATE_LOCK:
        actions = list(PENDING_ACTIONS.get(asking_member(record), []))
    parts = ["<GetPendingActionsResponse>"]
    for action in actions:
        parts.append("<Action><ID>%s</ID><PeerGUID>%s</PeerGUID><ActionType>%d</ActionType><Length>%d</Length>"
                     "<Data>%s</Data></Action>" % (action["id"], action["from"], action["type"],
                                                   len(action["data"]), escape(action["data"])))
    parts.append("</GetPendingActionsResponse>")
    return "".join(parts) + ack()


@handles("PurgeActions")
def purge_actions(payload, record):
    purged = {child.text for child in payload.findall("ActionID")}
    with STATE_LOCK:
        guid = asking_member(record)
        PENDING_ACTIONS[guid] = [a for a in PENDING_ACTIONS.get(guid, []) if a["id"] not in purged]
    return "<PurgeActionsResponse/>" + ack()


def member_directory(user):
    """The usual directory whose endpoints name the member in their path;
    with "member_scheme http" they are on the plain port."""
    body = directory_document("endpoints").decode()
    for name in ("default", "login", "logoff"):
        body = body.replace("/%s</FQDN>" % name, "/member/%s/%s</FQDN>" % (user, name))
    if PEER_STATE["scheme"] == "http":
        body = body.replace("https://127.0.0.1:%d/" % PORTS["https"], "http://127.0.0.1:%d/" % PORTS["http"])
    return body.encode()


plain_get = Handler.do_GET


def member_get(self):
    match = re.match(r"^/member/([A-Za-z0-9._-]+)/directory$", urllib.parse.urlsplit(self.path).path)
    if not match:
        return plain_get(self)
    self.record()
    self.reply(200, member_directory(match.group(1)))


Handler.do_GET = member_get


def peer_command(name, args):
    """The rig's commands; None for a command that is not one of them."""
    if name == "router" and args:
        PEER_STATE["router"] = int(args[0])
    elif name == "identity" and args and args[0] in ("router", "direct", "wrongkey", "nokey"):
        PEER_STATE["identity"] = args[0]
    elif name == "member_scheme" and args and args[0] in ("http", "https"):
        PEER_STATE["scheme"] = args[0]
    elif name == "forget_sign_ins":
        # As a restart does: every member counts as signed out, while the
        # members' clients and their relay connections go on.
        for member in MEMBERS.values():
            member["online"] = False
    else:
        return None
    return "ok"

# --- end of the peer rig ----------------------------------------------------


def png_picture(width, height):
    """A grey PNG picture of the size, made here so that no file is shipped."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\x80" * (3 * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def relay_file(name):
    """The files that relayed packages point at: GET /relay/picture.png (a
    64 x 48 PNG), /relay/notes.txt (no picture); anything else 404."""
    if name == "picture.png":
        return 200, png_picture(64, 48), "image/png"
    if name == "notes.txt":
        return 200, b"not a picture\n", "text/plain"
    return 404, b"not found", "text/plain"


def queue_relay_file(action_id, filename, path, album):
    body = ("<Action><ExternalRelay><RelayedPackage><Filename>%s</Filename><Endpoint>http://127.0.0.1:%d%s"
            "</Endpoint><AlbumName>%s</AlbumName><Description>Relayed</Description><Source>test</Source>"
            "<Type>0001</Type></RelayedPackage></ExternalRelay></Action>"
            % (escape(filename), PORTS["http"], escape(path), escape(album)))
    kind = "relay_file:" + action_id
    with STATE_LOCK:
        signin_server.BODIES[kind] = body
        signin_server.SIGNIN["queued"].append((kind, action_id, ""))
    return "ok"


def command(line):
    words = line.split()
    if not words:
        return "error empty"
    name, args = words[0], words[1:]
    if name.startswith("update_"):
        return update_command(name, args)
    if name == "route":
        with STATE_LOCK:
            return transfer_routes.command(args)
    if name == "relay_file" and len(args) == 4:
        return queue_relay_file(*args)
    answer = member_actions.command(name, args)
    if answer is not None:
        return answer
    with STATE_LOCK:
        answer = peer_command(name, args)
        if answer is None:
            answer = public_directory.command(name, args)
        if answer is None:
            answer = profile_server.command(name, args)
        if answer is None:
            answer = find_peer.command(name, args)
        if answer is None:
            answer = ad_package.command(name, args)
        if answer is not None:
            return answer
        if name == "directory" and args:
            STATE["directory"] = args[0]
        elif name == "fault" and args:
            STATE["fault"] = args[0]
            STATE["fault_arg"] = float(args[1]) if len(args) > 1 else 0.0
        elif name == "put_reply":
            STATE["put_reply"] = args[0] if args else ""
        elif name == "put_delay" and args:
            STATE["put_delay"] = float(args[0])
        elif name == "clear":
            STATE["requests"].clear()
            STATE["connections"] = 0
        elif name == "count":
            return str(len(STATE["requests"]))
        elif name == "connections":
            return str(STATE["connections"])
        elif name == "get" and len(args) == 2:
            requests = STATE["requests"]
            index = int(args[0])
            if not -len(requests) <= index < len(requests):
                return "none"
            value = requests[index].get(args[1].lower())
            return "none" if value is None else value.replace("\n", " ")
        elif name.startswith("account_"):
            answer = account_server.command(name, args)
            return "error unknown command" if answer is None else answer
        elif name.startswith("hosted_"):
            answer = hosted_upload.command(name, args)
            return "error unknown command" if answer is None else answer
        else:
            answer = signin_server.command(name, args)
            return "error unknown command" if answer is None else answer
    return "ok"


# Sign-in and server-reply additions: their own module, installed over the
# handlers above (see signin_server.py for its commands and variants).
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signin_server  # noqa: E402
import transfer_routes  # noqa: E402
import hosted_upload  # noqa: E402
import public_directory  # noqa: E402
import account_server  # noqa: E402
import profile_server  # noqa: E402
import find_peer  # noqa: E402
import ad_package  # noqa: E402
import member_actions  # noqa: E402
import network_state  # noqa: E402

signin_server.install(sys.modules[__name__])
transfer_routes.install(sys.modules[__name__])
hosted_upload.install(sys.modules[__name__])
public_directory.install(sys.modules[__name__])
account_server.install(sys.modules[__name__])
profile_server.install(sys.modules[__name__])
find_peer.install(sys.modules[__name__])
ad_package.install(sys.modules[__name__])
member_actions.install(sys.modules[__name__])


COMMANDS = """directory <variant>   endpoints | plain | specific_only | message | newer | required |
                       oversize | exact | under | http500 | stall
fault <kind> [arg]     none | delay <s> | drop | malformed | missing | status500 | zero | huge <bytes>
put_reply <kind>       (empty) | okcrlf | big | status500 | drop (the connection closed unanswered)
put_delay <s>          seconds every PUT waits before its answer
clear | count | get <index> <field>   recorded requests (index -1 is the last)
connections            TLS connections accepted since the last clear
router <port>          the peer rig's router, named as home proxy at sign-in
identity <variant>     router | direct | wrongkey | nokey: GetPeerNetworkIdentity answers
member_scheme <s>      http | https: the scheme of the member directories' endpoints
forget_sign_ins        every member counts as signed out, as after a restart of the server
update_sig <mode>      signed | unsigned | otherkey | otherfile (GET /update/<name>.sig)
update_key             the public key of the update signatures, Base64 DER
relay_file <id> <filename> <path> <album>
                       an "ExternalRelay" action queued for GetPendingActions, whose endpoint is
                       this server's http <path> (/relay/picture.png, /relay/notes.txt, /data/<n>, /stall)
route <path> <status|stall> <mtime|-> <size|@file> [noims]
                       GET and HEAD of a download route (transfer_routes.py)
public_files <guid> | public_fill <guid> <n> <word> | public_reset
                       the public directory (public_directory.py)
login_refuse, login_proxy, login_action, action, actions, coupon_refuse, identity_fill, upnp, reset_signin
                       sign-in and server-reply switches (signin_server.py)
hosted_capacity, hosted_size, hosted_clip, hosted_required, hosted_end_fail, hosted_reset
                       hosted-upload answers (hosted_upload.py)
account_reply, account_reset
                       account creation and checking answers (account_server.py)
profile_set, profile_clear, avatar_list, profile_refuse, profile_reset
                       members' profiles and avatar lists, the own uploads (profile_server.py)
find_member, find_refuse, find_reset
                       the member directory's FindPeer answers (find_peer.py)
ad_package, ad_release, ad_reset
                       the GetAdPackage answers (ad_package.py)
member_action <member> <id> <kind> <args...>, relay_serve <name> <file>
                       one member's invitation notices and relayed files (member_actions.py)"""


def listen(server_class, port, *args):
    """The server on the port asked for, or on one the system picks when that
    one is taken (or none was asked for)."""
    if port:
        try:
            return server_class(("127.0.0.1", port), *args)
        except (OSError, OverflowError):
            pass
    return server_class(("127.0.0.1", 0), *args)


def main():
    usage = "usage: loopback_server.py <folder> [--state <folder>] [--ports <http> <https>]"
    if len(sys.argv) < 2:
        sys.exit(usage)
    folder = sys.argv[1]
    options = sys.argv[2:]
    ports = (0, 0)
    while options:
        if options[0] == "--state" and len(options) >= 2:
            # The network's state lasts from run to run there.
            network_state.install(sys.modules[__name__], options[1])
            options = options[2:]
        elif options[0] == "--ports" and len(options) >= 3 and options[1].isdigit() and options[2].isdigit():
            ports = (int(options[1]), int(options[2]))
            options = options[3:]
        else:
            sys.exit(usage)
    certificate, key = make_certificates(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    plain = listen(Server, ports[0], Handler)
    secure = listen(TlsServer, ports[1], Handler, context)
    PORTS["http"] = plain.server_address[1]
    PORTS["https"] = secure.server_address[1]
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("READY %d %d" % (PORTS["http"], PORTS["https"]), flush=True)
    for line in sys.stdin:
        print(command(line), flush=True)


if __name__ == "__main__":
    main()
