"""Profile and avatar answers of the loopback server: each member's profile
and avatar list as the test sets them, the own profile and identity as the
client uploads them (recorded), and the avatar's upload ticket.

Installed by loopback_server.py (install(module)) over the sign-in module's
plain answers. Avatar pictures are served by routes (transfer_routes.py):
a list entry names the route's address and the MD5 the test gives, right or
wrong.

Commands (one line each, answered "ok"):
  profile_set <guid> <field> [value...]   the member's field (a later set replaces it)
  profile_clear <guid>                    the member's profile is empty
  avatar_list <guid> none                 the member's avatar list is empty
  avatar_list <guid> <id> <md5> <address> one entry more in the member's list
  profile_refuse <element>|none           that request kind answers a general error
  profile_reset                           all of the above as at start, and the
                                          aliases the members chose
A member the test set nothing for keeps the sign-in module's answers.

A signed-in member of the peer rig (the request's path names the member) who
sends "SetProfile" makes those values its profile, and the Alias of its
"UpdateNetworkIdentity" is the one its identity answers give from then on,
also after it signs in again.

Recorded fields: GetPeerProfile "peer" and "fields" (comma-separated);
SetProfile "values" (Field or Field=Value, separated by "|");
UpdateNetworkIdentity "identity" (Element=Value, in order, separated by "|");
SetAvatar "token" (the UploadToken, or "none") and "ticket".
"""
import threading
from xml.sax.saxutils import escape

LOCK = threading.Lock()
STATE = {}


def reset():
    STATE.clear()
    STATE.update(profiles={}, avatars={}, refuse=None, tickets=0)


reset()
INSTALLED = {}  # "server": the loopback server's module


def install(server):
    INSTALLED["server"] = server
    ack, general_error, text_of = server.ack, server.general_error, server.text_of
    handlers = server.HANDLERS
    plain_profile, plain_avatars = handlers["GetPeerProfile"], handlers["GetPeerAvatarList"]

    def refused(element):
        with LOCK:
            return STATE["refuse"] == element

    def get_peer_profile(payload, record):
        guid = text_of(payload, "PeerGUID") or ""
        field_list = payload.find("FieldList")
        record["fields"] = ",".join(f.text or "" for f in (field_list if field_list is not None else []))
        with LOCK:
            profile = STATE["profiles"].get(guid)
        if profile is None:
            return plain_profile(payload, record)
        values = "".join("<ProfileValue><Field>%s</Field><Value>%s</Value></ProfileValue>" % (
            escape(f), escape(v)) for f, v in profile.items())
        return "<GetPeerProfileResponse>%s</GetPeerProfileResponse>" % values + ack()

    def get_peer_avatar_list(payload, record):
        guid = text_of(payload, "PeerGUID") or ""
        with LOCK:
            avatars = STATE["avatars"].get(guid)
        if avatars is None:
            return plain_avatars(payload, record)
        entries = "".join("<PeerAvatar><Id>%s</Id><MD5>%s</MD5><Endpoint>%s</Endpoint></PeerAvatar>" % (
            i, m, escape(e)) for i, m, e in avatars)
        return "<GetPeerAvatarListResponse>%s</GetPeerAvatarListResponse>" % entries + ack()

    def set_profile(payload, record):
        values = []
        for value in payload.findall("SetProfileValue"):
            text = value.find("Value")
            field = text_of(value, "Field") or ""
            values.append(field if text is None else "%s=%s" % (field, text.text or ""))
        record["values"] = "|".join(values)
        if refused("SetProfile"):
            return general_error(5101, "Profile refused")
        member = server.asking_member(record)
        if member is not None:
            with LOCK:
                STATE["profiles"][member] = {
                    text_of(value, "Field") or "": value.find("Value").text or ""
                    for value in payload.findall("SetProfileValue") if value.find("Value") is not None}
        return "<SetProfileResponse/>" + ack()

    def update_network_identity(payload, record):
        record["identity"] = "|".join("%s=%s" % (child.tag, child.text or "") for child in payload)
        if refused("UpdateNetworkIdentity"):
            return general_error(5102, "Identity refused")
        member = server.asking_member(record)
        with server.STATE_LOCK:
            if member is not None:
                server.ALIASES[member] = text_of(payload, "Alias") or ""
            if member in server.MEMBERS:
                server.MEMBERS[member]["alias"] = text_of(payload, "Alias") or ""
        return "<UpdateNetworkIdentityResponse/>" + ack()

    def set_avatar(payload, record):
        info = payload.find("AvatarUploadInfo")
        token = text_of(info, "UploadToken") if info is not None else None
        record["token"] = "none" if token is None else token
        if refused("SetAvatar"):
            return general_error(5103, "Avatar refused")
        if token is None:
            return "<SetAvatarResponse/>" + ack()
        with LOCK:
            STATE["tickets"] += 1
            ticket = "AVATAR-%d" % STATE["tickets"]
        record["ticket"] = ticket
        return "<SetAvatarResponse><UploadSessionTicket>%s</UploadSessionTicket></SetAvatarResponse>" % ticket + ack()

    handlers["GetPeerProfile"] = get_peer_profile
    handlers["GetPeerAvatarList"] = get_peer_avatar_list
    handlers["SetProfile"] = set_profile
    handlers["UpdateNetworkIdentity"] = update_network_identity
    handlers["SetAvatar"] = set_avatar


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    with LOCK:
        if name == "profile_set" and len(args) >= 2:
            STATE["profiles"].setdefault(args[0], {})[args[1]] = " ".join(args[2:])
        elif name == "profile_clear" and len(args) == 1:
            STATE["profiles"][args[0]] = {}
        elif name == "avatar_list" and len(args) == 2 and args[1] == "none":
            STATE["avatars"][args[0]] = []
        elif name == "avatar_list" and len(args) == 4:
            STATE["avatars"].setdefault(args[0], []).append(tuple(args[1:]))
        elif name == "profile_refuse" and len(args) == 1:
            STATE["refuse"] = None if args[0] == "none" else args[0]
        elif name == "profile_reset":
            reset()
            # The server's state lock is held by the caller of command().
            INSTALLED["server"].ALIASES.clear()
        else:
            return None
    return "ok"
