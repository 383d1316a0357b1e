"""One member's pending server actions of the invitation kinds, and the
files that relayed packages point at, for the tests between client
processes.

Installed by loopback_server.py (install(module)). Each action is queued in
the peer rig's pending actions of the named member alone, so that another
member's client never sees it; the member's client gets it from
GetPendingActions and purges it as it purges the others.

Commands (one line each, answered "ok"):
  member_action <member> <id> invite <inviter> <coupon> <album guid> <album name> <invite type>
                      a PeerInvite from the inviter (an account of this server) to the album
  member_action <member> <id> publish <batch> <web address>
  member_action <member> <id> delivery <coupon> <status> [<coupon> <status>]...
  member_action <member> <id> view <coupon>
  member_action <member> <id> failure <batch>
  member_action <member> <id> expiry <batch>
  member_action <member> <id> relay <file name> <path> <album name>
                      an "ExternalRelay" of one file at this server's http <path>
  relay_serve <name> <file>   GET /relay/<name> answers the bytes of the file
"""
import threading
from xml.sax.saxutils import escape

LOCK = threading.Lock()
SERVED = {}  # name under /relay/ -> path of the file served
INSTALLED = {}  # "server": the loopback server's module
NOW = "20260101 00:00:00"


def peer_invite(name, inviter, coupon, album, album_name, invite_type, message="Come and see"):
    """A PeerInvite from the account of that name and GUID to the album."""
    return ("<PeerInvite><InviteType>%s</InviteType><InviteMessage>%s</InviteMessage>"
            "<Sender><ClientGUID>%s</ClientGUID><MachineGUID>M%s</MachineGUID><Username>%s</Username>"
            "<Alias>%s</Alias><ProfileName>%s</ProfileName></Sender>"
            "<InviteContentContainer><GUID>%s</GUID><Name>%s</Name><Type>0001</Type><Rating>0000</Rating>"
            "</InviteContentContainer><ClientCoupon>%s</ClientCoupon><WebPresenceURL></WebPresenceURL>"
            "<DateTime>%s</DateTime></PeerInvite>"
            % (escape(invite_type), escape(message), inviter, inviter[1:], name, name.capitalize(),
               name.capitalize(), escape(album), escape(album_name), escape(coupon), NOW))


def queue_action(server, member, action_id, body):
    """Queues the Action document among the member's pending actions."""
    with server.STATE_LOCK:
        server.PENDING_ACTIONS.setdefault(member, []).append(
            {"id": action_id, "type": 6, "from": "", "data": "<Action>%s</Action>" % body})


def action_body(server, kind, args):
    """The Action document of the kind, or None for a kind or arguments
    this module does not know."""
    names = {guid: name for name, guid in server.ACCOUNT_GUIDS.items()}
    if kind == "invite" and len(args) == 5 and args[0] in names:
        inviter, coupon, album, album_name, invite_type = args
        return peer_invite(names[inviter], inviter, coupon, album, album_name, invite_type)
    if kind == "publish" and len(args) == 2:
        return ("<InvitePublishNotification><InviteCoupon>%s</InviteCoupon><WebPresenceURL>%s</WebPresenceURL>"
                "<DateTime>%s</DateTime></InvitePublishNotification>" % (escape(args[0]), escape(args[1]), NOW))
    if kind == "delivery" and args and len(args) % 2 == 0:
        statuses = "".join("<InviteRecipientStatus><ClientCoupon>%s</ClientCoupon><Status>%s</Status>"
                           "<DateTime>%s</DateTime></InviteRecipientStatus>"
                           % (escape(coupon), escape(status), NOW) for coupon, status in zip(args[::2], args[1::2]))
        return "<InviteDeliveryNotification>%s</InviteDeliveryNotification>" % statuses
    if kind == "view" and len(args) == 1:
        return ("<InviteViewNotification><ClientCoupon>%s</ClientCoupon><DateTime>%s</DateTime>"
                "</InviteViewNotification>" % (escape(args[0]), NOW))
    if kind == "failure" and len(args) == 1:
        return ("<InviteFailureNotification><InviteCoupon>%s</InviteCoupon><FailureCode>0001</FailureCode>"
                "<DateTime>%s</DateTime></InviteFailureNotification>" % (escape(args[0]), NOW))
    if kind == "expiry" and len(args) == 1:
        return ("<InviteExpiryNotification><InviteCoupon>%s</InviteCoupon><DateTime>%s</DateTime>"
                "</InviteExpiryNotification>" % (escape(args[0]), NOW))
    if kind == "relay" and len(args) == 3:
        filename, path, album = args
        return ("<ExternalRelay><RelayedPackage><Filename>%s</Filename><Endpoint>http://127.0.0.1:%d%s</Endpoint>"
                "<AlbumName>%s</AlbumName><Description>Relayed</Description><Source>test</Source><Type>0001</Type>"
                "</RelayedPackage></ExternalRelay>"
                % (escape(filename), server.PORTS["http"], escape(path), escape(album)))
    return None


def install(server):
    INSTALLED["server"] = server
    plain_relay_file = server.relay_file

    def relay_file(name):
        with LOCK:
            path = SERVED.get(name)
        if path is None:
            return plain_relay_file(name)
        with open(path, "rb") as served:
            return 200, served.read(), "application/octet-stream"

    server.relay_file = relay_file


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    if name == "relay_serve" and len(args) == 2:
        with LOCK:
            SERVED[args[0]] = args[1]
        return "ok"
    if name != "member_action" or len(args) < 3:
        return None
    server = INSTALLED["server"]
    member, action_id, kind = args[:3]
    body = action_body(server, kind, args[3:])
    if body is None:
        return "error unknown action"
    queue_action(server, member, action_id, body)
    return "ok"
