"""The member directory's FindPeer answers of the loopback server.

Installed by loopback_server.py (install(module)). The directory holds the
sign-in accounts (alice, bob, carol and those made since, with the e-mail
addresses <name>@example.net and the alias each chose last) and 41 crowd
members crowd01 ... crowd41 (GUIDs C0DE0000000000000000000000000001 ... 29,
e-mail crowd<nn>@example.net, bio "one of the crowd"). SearchCode "0002" finds the member whose e-mail address
is the text (letter case ignored); "0005" every member whose user name,
alias or bio holds the text (letter case ignored), in directory order.

Commands (one line each, answered "ok"):
  find_member <guid> <username> <email> <alias...>   one member more
  find_refuse <code>|none                              FindPeer answers this general error
  find_reset                                           all of the above as at start
Recorded fields: FindPeer "text", "code", "online", "public".
"""
import threading
from xml.sax.saxutils import escape

LOCK = threading.Lock()
STATE = {}


def reset():
    members = [("C0DE00000000000000000000000000%02X" % n, "crowd%02d" % n, "crowd%02d@example.net" % n,
                "Crowd Member %d" % n, "one of the crowd") for n in range(1, 42)]
    STATE.clear()
    STATE.update(members=members, refuse=None)


def install(server):
    ack, general_error, text_of = server.ack, server.general_error, server.text_of
    reset()

    def accounts():
        """The sign-in accounts, those made since included, each with the
        alias its member chose last (or its capitalised name)."""
        with server.STATE_LOCK:
            return [(guid, name, name + "@example.net", server.ALIASES.get(guid) or name.capitalize(), "")
                    for name, guid in sorted(server.ACCOUNT_GUIDS.items())]

    def find_peer(payload, record):
        text = text_of(payload, "SearchText") or ""
        code = text_of(payload, "SearchCode") or ""
        record.update(text=text, code=code, online=text_of(payload, "OnlineOnly") or "",
                      public=text_of(payload, "PublicOnly") or "")
        found_accounts = accounts()
        with LOCK:
            refuse, members = STATE["refuse"], found_accounts + STATE["members"]
        if refuse is not None:
            return general_error(refuse, "Search refused")
        wanted = text.lower()
        if code == "0002":
            found = [m for m in members if m[2].lower() == wanted]
        elif code == "0005" and wanted:
            found = [m for m in members if any(wanted in field.lower() for field in (m[1], m[3], m[4]))]
        else:
            return general_error(5001, "Unknown search")
        peers = "".join("<Peer><GUID>%s</GUID><Username>%s</Username><Alias>%s</Alias><Status>0000</Status>"
                        "<AcceptsAdultMaterial>false</AcceptsAdultMaterial></Peer>"
                        % (escape(guid), escape(name), escape(alias)) for guid, name, _, alias, _ in found)
        return "<FindPeerResponse>%s</FindPeerResponse>" % peers + ack()

    server.HANDLERS["FindPeer"] = find_peer


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    with LOCK:
        if name == "find_member" and len(args) >= 4:
            STATE["members"].append((args[0], args[1], args[2], " ".join(args[3:]), ""))
        elif name == "find_refuse" and len(args) == 1:
            STATE["refuse"] = None if args[0] == "none" else int(args[0])
        elif name == "find_reset":
            reset()
        else:
            return None
    return "ok"
