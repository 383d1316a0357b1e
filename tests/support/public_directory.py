"""The network's public directory on the loopback server.

Installed by loopback_server.py (install(module)) after the peer rig, whose
members it names as the owners of what they announce.

  PublicShareFileNotify  kept per member: the announced version, the number
                         of lists and every file by its GUID (the last
                         announcement of a file wins). A member that signed
                         in through its own path (/member/<user>/...) may
                         announce only for itself.
  PublicSearch           by text (a case-insensitive part of the name, the
                         file description or an album description, of the
                         content type asked) or by picture likeness (the
                         distance below, best first, as the Ranking); a
                         RatingFlag other than "9999" leaves out every file
                         not rated "0001". Each hit carries its announcer's
                         identity: addresses, machine and home proxy.

Commands:
  public_files <guid>           "<files> <lists> <version>" of a member, "none" when it announced nothing
  public_fill <guid> <n> <word> n made-up picture files of that member, named "<word> <i>"
  public_reset                  forgets every announcement
"""
import base64
import struct

PUBLIC = {}  # member guid -> {"version", "lists", "machine", "files": {file guid -> file}}

# Likeness: per plane (Y, I, Q) the weight of the averages' difference and of
# a shared coefficient (same position and sign) by its band, coarsest first.
AVERAGE_WEIGHTS = (5.00, 19.21, 34.37)
BAND_WEIGHTS = ((0.83, 1.26, 0.36), (1.01, 0.44, 0.45), (0.52, 0.53, 0.14),
                (0.47, 0.28, 0.18), (0.30, 0.14, 0.27))
# Fewer shared coefficients than this (of 48), or a distance not below 0
# (the averages differ more than the shared coefficients weigh), is no
# likeness at all.
LEAST_SHARED = 8
BLOCK = 44


def read_signature(text):
    """Per plane (average, {position: positive}); None for what is not a signature."""
    try:
        data = base64.b64decode(text, validate=True)
    except ValueError:
        return None
    if len(data) != 3 * BLOCK:
        return None
    planes = []
    for plane in range(3):
        block = data[plane * BLOCK:(plane + 1) * BLOCK]
        average = struct.unpack_from("<d", block, 0)[0]
        positions = struct.unpack_from("<16H", block, 8)
        signs = struct.unpack_from("<I", block, 40)[0]
        planes.append((average, {p: bool(signs >> j & 1) for j, p in enumerate(positions)}))
    return planes


def band(position):
    row, column = divmod(position, 256)
    return min(max(row.bit_length(), column.bit_length()), len(BAND_WEIGHTS)) - 1


def distance(asked, candidate):
    """Lower is more alike; None when the two are not alike."""
    score, shared = 0.0, 0
    for plane in range(3):
        (average_a, coefficients_a), (average_b, coefficients_b) = asked[plane], candidate[plane]
        score += AVERAGE_WEIGHTS[plane] * abs(average_a - average_b)
        for position, positive in coefficients_a.items():
            if coefficients_b.get(position) == positive:
                shared += 1
                score -= BAND_WEIGHTS[max(band(position), 0)][plane]
    return score if shared >= LEAST_SHARED and score < 0 else None


def install(server):
    handlers, ack, general_error, text_of = server.HANDLERS, server.ack, server.general_error, server.text_of
    lock, members, peer_state, escape = server.STATE_LOCK, server.MEMBERS, server.PEER_STATE, server.escape

    def public_share_file_notify(payload, record):
        guid = text_of(payload, "ClientGUID") or ""
        asking = server.asking_member(record)
        if not guid or (asking is not None and asking != guid):
            return general_error(4003, "Not this member's files")
        with lock:
            entry = PUBLIC.setdefault(guid, {"version": "", "lists": 0, "machine": "", "files": {}})
            entry["version"] = text_of(payload, "ShareInfoVersion") or ""
            entry["machine"] = text_of(payload, "MachineGUID") or ""
            entry["lists"] += 1
            for shared in payload.findall("SharedFile"):
                file_guid = (shared.findtext("FileGUID") or "").upper()
                if not file_guid:
                    continue
                signatures = [s.findtext("Data") or "" for s in shared.findall("TwinspotSignature")
                              if s.findtext("TypeFlag") == "0001"]
                entry["files"][file_guid] = {
                    "guid": file_guid,
                    "name": shared.findtext("Name") or "",
                    "content": shared.findtext("ContentTypeFlag") or "",
                    "rating": shared.findtext("RatingFlag") or "",
                    "description": shared.findtext("FileDescription") or "",
                    "albums": [a.text or "" for a in shared.findall("AlbumDescription")],
                    "signature_text": signatures[0] if signatures else "",
                    "signature": read_signature(signatures[0]) if signatures else None,
                }
        return "<PublicShareFileNotifyResponse/>" + ack()

    def identity(guid, machine):
        member = members.get(guid)
        # Accounts made while the server runs are among the names too.
        names = {known: name for name, known in server.ACCOUNT_GUIDS.items()}
        user = member["user"] if member else names.get(guid, "member" + guid[:4].lower())
        alias = server.ALIASES.get(guid) or user.capitalize()
        address = member["address"] if member else "127.0.0.1"
        port = member["port"] if member else 0
        return ("<PeerGUID>%s</PeerGUID><version>2.0.0.1</version><Username>%s</Username><Alias>%s</Alias>"
                "<PeerMachineGUID>%s</PeerMachineGUID><ExternalIPAddress>%s</ExternalIPAddress>"
                "<ExternalPort>%d</ExternalPort><InternalIPAddress>%s</InternalIPAddress>"
                "<InternalPort>%d</InternalPort><HomeProxyNodeID>node-1</HomeProxyNodeID>"
                "<HomeProxyHostname>127.0.0.1</HomeProxyHostname><HomeProxyPort>%d</HomeProxyPort>"
                "<IsFirewalled>true</IsFirewalled>"
                % (guid, escape(user), escape(alias), escape(machine), address, port, address, port,
                   peer_state["router"]))

    def result(owner, machine, file, ranking):
        parts = ["<SearchResult>", identity(owner, machine)]
        parts.extend("<AlbumDescription>%s</AlbumDescription>" % escape(a) for a in file["albums"])
        parts.append("<FileGUID>%s</FileGUID><Name>%s</Name><ContentTypeFlag>%s</ContentTypeFlag>"
                     "<RatingFlag>%s</RatingFlag><FileDescription>%s</FileDescription><CanDownload>false</CanDownload>"
                     % (file["guid"], escape(file["name"]), file["content"], file["rating"],
                        escape(file["description"])))
        if ranking is not None:
            parts.append("<Ranking>%.4f</Ranking>" % ranking)
        parts.append("</SearchResult>")
        return "".join(parts)

    def public_search(payload, record):
        adult = (text_of(payload, "RatingFlag") or "") == "9999"
        text_search = payload.find("TextSearch")
        text = (text_search.findtext("Text") or "").lower() if text_search is not None else None
        content = text_search.findtext("ContentType") if text_search is not None else None
        asked = None
        for signature in payload.findall("TwinspotSignature"):
            if signature.findtext("TypeFlag") == "0001":
                asked = read_signature(signature.findtext("Data") or "")
        if not text and asked is None:
            return general_error(4004, "Nothing to search for")
        hits = []
        with lock:
            for owner, entry in PUBLIC.items():
                for file in entry["files"].values():
                    if not adult and file["rating"] != "0001":
                        continue
                    if asked is not None:
                        if file["signature"] is None:
                            continue
                        ranking = distance(asked, file["signature"])
                        if ranking is not None:
                            hits.append((ranking, owner, entry["machine"], file))
                        continue
                    if content and file["content"] != content:
                        continue
                    fields = [file["name"], file["description"], *file["albums"]]
                    if any(text in field.lower() for field in fields):
                        hits.append((None, owner, entry["machine"], file))
            if asked is not None:
                hits.sort(key=lambda hit: hit[0])
            body = "".join(result(owner, machine, file, ranking) for ranking, owner, machine, file in hits)
        return "<PublicSearchResponse><SearchVersion>0001</SearchVersion>%s</PublicSearchResponse>" % body + ack()

    handlers["PublicShareFileNotify"] = public_share_file_notify
    handlers["PublicSearch"] = public_search


def command(name, args):
    """Answers a command of this module (under the server's lock), or None when it is not one."""
    if name == "public_files" and len(args) == 1:
        entry = PUBLIC.get(args[0])
        return "none" if entry is None else "%d %d %s" % (len(entry["files"]), entry["lists"], entry["version"])
    if name == "public_fill" and len(args) == 3:
        entry = PUBLIC.setdefault(args[0], {"version": "0001", "lists": 0, "machine": "M" + args[0][1:],
                                            "files": {}})
        for i in range(int(args[1])):
            guid = "F%031X" % len(entry["files"])
            entry["files"][guid] = {"guid": guid, "name": "%s %d.jpg" % (args[2], i), "content": "0001",
                                    "rating": "0001", "description": "", "albums": ["Filled"], "signature": None}
        return "ok"
    if name == "public_reset" and not args:
        PUBLIC.clear()
        return "ok"
    return None
