"""Sign-in and server-reply additions to the loopback server.

Installed by loopback_server.py (install(module)) after its own handlers, so
that its handlers stay as they are: request kinds that it answers already are
left alone; ClientLogin, the directory, the pending actions and the
identities are wrapped, their answers extended.

Commands (one line each, answered "ok" or a value):
  login_refuse <code>|none      every ClientLogin answers this general error
  login_proxy <port>|none       the home proxy port that ClientLogin names (default 5272)
  login_action <kind> <id> [peer]   an action delivered with the next sign-ins
  action <kind> <id> [peer]     an action queued for GetPendingActions
  actions                       the ids still queued, space-separated, or none
  coupon_refuse <code>|none     ClaimCoupon answers this general error
  identity_fill on|off          GetPeerNetworkIdentity also answers for GUIDs that are no signed-in
                                member: known accounts with addresses, others without
  upnp ok|refuse|busy <port>... the fake UPnP gateway's answers (below)
  reset_signin                  all of the above back to their defaults
Action kinds: relayed (type 3, a peer request), invite, view, publish, failure,
delivery, roster, expiry, inbox, urgent, badpriority, relay, profile,
malformed, empty (type 6 bodies), other (type 5).
Directory variants: newer10, initial_self, initial_bogus (an initial contact whose id is no
client id), message_go (may go on, newer version), message_newer
(must stop, newer version).
"""
import xml.etree.ElementTree as ET
import xml.sax.saxutils

SIGNIN = {
    "login_refuse": None,
    "login_actions": [],
    "queued": [],
    "coupon_refuse": None,
    "login_proxy": None,
    "identity_fill": False,
}

BODIES = {
    "invite": "<Action><PeerInvite><InviteType>0001</InviteType><InviteMessage>Hi</InviteMessage>"
              "<Sender><ClientGUID>B0B00000000000000000000000000002</ClientGUID><MachineGUID>M0B00000000000000000000000000002"
              "</MachineGUID><Username>bob</Username><Alias>Bob</Alias><ProfileName>Bob</ProfileName></Sender>"
              "<InviteContentContainer><GUID>ALBUM000000000000000000000000001</GUID><Name>Holiday</Name>"
              "<Type>0001</Type><Rating>0000</Rating></InviteContentContainer><ClientCoupon>C1</ClientCoupon>"
              "<WebPresenceURL>u</WebPresenceURL><DateTime>20260101 00:00:00</DateTime></PeerInvite></Action>",
    "view": "<Action><InviteViewNotification><ClientCoupon>C1</ClientCoupon><DateTime>d</DateTime>"
            "</InviteViewNotification></Action>",
    "publish": "<Action><InvitePublishNotification><InviteCoupon>C1</InviteCoupon><WebPresenceURL>u"
               "</WebPresenceURL><DateTime>d</DateTime></InvitePublishNotification></Action>",
    "failure": "<Action><InviteFailureNotification><InviteCoupon>C1</InviteCoupon><FailureCode>0001"
               "</FailureCode><DateTime>d</DateTime></InviteFailureNotification></Action>",
    "delivery": "<Action><InviteDeliveryNotification><InviteRecipientStatus><ClientCoupon>R1</ClientCoupon>"
                "<Status>0001</Status><DateTime>d</DateTime></InviteRecipientStatus><InviteRecipientStatus>"
                "<ClientCoupon>R2</ClientCoupon><Status>0002</Status><DateTime>d</DateTime>"
                "</InviteRecipientStatus></InviteDeliveryNotification></Action>",
    "roster": "<Action><FetchPrePopulatedRoster/></Action>",
    "expiry": "<Action><InviteExpiryNotification><InviteCoupon>C1</InviteCoupon><DateTime>d</DateTime>"
              "</InviteExpiryNotification></Action>",
    "inbox": "<Action><ServerMessage><Message>Welcome aboard</Message><PriorityCode>0000</PriorityCode>"
             "<FromName>Team</FromName><ContentDescription>News</ContentDescription><URL><URL>https://x/n</URL>"
             "<Name></Name></URL></ServerMessage></Action>",
    "urgent": "<Action><ServerMessage><Message>Restart now</Message><PriorityCode>9999</PriorityCode>"
              "<FromName>Team</FromName><ContentDescription>Alert</ContentDescription></ServerMessage></Action>",
    "badpriority": "<Action><ServerMessage><Message>Odd</Message><PriorityCode>0001</PriorityCode>"
                   "<FromName>Team</FromName><ContentDescription>x</ContentDescription></ServerMessage></Action>",
    "relay": "<Action><ExternalRelay><RelayedPackage><Filename>pkg.zip</Filename><Endpoint>https://x/p</Endpoint>"
             "<AlbumName>Holiday</AlbumName><Description>d</Description><Source>s</Source><Type>t</Type>"
             "</RelayedPackage><RelayedPackage><Filename></Filename><Endpoint>e</Endpoint><AlbumName>a</AlbumName>"
             "<Description>d</Description><Source>s</Source><Type>t</Type></RelayedPackage></ExternalRelay></Action>",
    "profile": "<Action><ProfileUpdateNotification/></Action>",
    "malformed": "<Action><ServerMessage><Message>cut",
    "empty": "<Action/>",
}
RELAYED_REQUEST = "<message><request><GetOnlineStatus/></request></message>"


def action_xml(kind, action_id, peer):
    if kind == "relayed":
        action_type, data = 3, RELAYED_REQUEST
    elif kind == "other":
        action_type, data = 5, None
    else:
        action_type, data = 6, BODIES[kind]
    parts = ["<Action><ID>%s</ID>" % action_id]
    if peer:
        parts.append("<PeerGUID>%s</PeerGUID>" % peer)
    parts.append("<ActionType>%d</ActionType><Length>%d</Length>" % (action_type, len(data or "")))
    if data is not None:
        parts.append("<Data>%s</Data>" % xml.sax.saxutils.escape(data))
    parts.append("</Action>")
    return "".join(parts)


def install(server):
    handles, ack, general_error, text_of = server.handles, server.ack, server.general_error, server.text_of
    lock, handlers, guids = server.STATE_LOCK, server.HANDLERS, server.ACCOUNT_GUIDS
    names = {guid: name for name, guid in guids.items()}

    plain_login = handlers["ClientLogin"]

    def client_login(payload, record):
        with lock:
            refuse = SIGNIN["login_refuse"]
            actions = "".join(action_xml(*a) for a in SIGNIN["login_actions"])
        record["speed"] = text_of(payload, "Speed") or ""
        record["machine"] = text_of(payload, "MachineGUID") or ""
        stats = payload.find("ComponentStats")
        record["stats"] = ",".join("%s=%s" % (v.findtext("Field"), v.findtext("Value"))
                                   for v in (stats if stats is not None else []))
        record["order"] = ",".join(child.tag for child in payload)
        if refuse is not None:
            return general_error(refuse, "Refused by test switch")
        inner = plain_login(payload, record)
        with lock:
            proxy = SIGNIN["login_proxy"]
        if proxy is not None:
            inner = inner.replace("<HomeProxyPort>5272</HomeProxyPort>", "<HomeProxyPort>%d</HomeProxyPort>" % proxy)
        return inner.replace("</ClientLoginResponse>", actions + "</ClientLoginResponse>", 1)

    handlers["ClientLogin"] = client_login

    # The member rig's pending actions and identities come first; the queued
    # actions and (when "identity_fill" is on) the identities of members it
    # does not know are added to its answers.
    member_pending = handlers["GetPendingActions"]
    member_purge = handlers["PurgeActions"]
    member_identity = handlers["GetPeerNetworkIdentity"]

    def get_pending_actions(payload, record):
        with lock:
            actions = "".join(action_xml(*a) for a in SIGNIN["queued"])
        answer = member_pending(payload, record)
        return answer.replace("</GetPendingActionsResponse>", actions + "</GetPendingActionsResponse>", 1)

    def purge_actions(payload, record):
        ids = [child.text or "" for child in payload.findall("ActionID")]
        record["purged"] = " ".join(ids)
        with lock:
            SIGNIN["queued"] = [a for a in SIGNIN["queued"] if a[1] not in ids]
        return member_purge(payload, record)

    def get_peer_network_identity(payload, record):
        asked = [child.text or "" for child in payload.findall("PeerGUID")]
        record["asked"] = " ".join(asked)
        answer = member_identity(payload, record)
        with lock:
            fill = SIGNIN["identity_fill"]
        if not fill:
            return answer
        parts = []
        for guid in asked:
            if "<PeerGUID>%s</PeerGUID>" % guid in answer:
                continue
            name = names.get(guid, "peer" + guid[:4].lower())
            # Known accounts carry their addresses; other members come without.
            info = ""
            if guid in names:
                info = ("<NetworkInfo><MachineGUID>M%s</MachineGUID><IsFirewalled>false</IsFirewalled>"
                        "<ExternalIPAddress>127.0.0.1</ExternalIPAddress><ExternalPort>6000</ExternalPort>"
                        "<InternalIPAddress>127.0.0.1</InternalIPAddress><InternalPort>6000</InternalPort>"
                        "<HomeProxyNodeID>node-1</HomeProxyNodeID><HomeProxyHostname>127.0.0.1"
                        "</HomeProxyHostname><HomeProxyPort>5272</HomeProxyPort></NetworkInfo>" % guid[1:])
            parts.append("<PeerNetworkIdentity><PeerGUID>%s</PeerGUID><Version>2.0.0.1</Version>"
                         "<Alias>%s</Alias><Username>%s</Username><PublicKey>key-%s</PublicKey><Speed>0001</Speed>"
                         "<Status>0001</Status><ISOLanguage>en</ISOLanguage><ISOCountry>GB</ISOCountry>"
                         "<AcceptsAdultMaterial>false</AcceptsAdultMaterial>%s</PeerNetworkIdentity>"
                         % (guid, name.capitalize(), name, name, info))
        return answer.replace("</GetPeerNetworkIdentityResponse>", "".join(parts) + "</GetPeerNetworkIdentityResponse>", 1)

    def claim_coupon(payload, record):
        record["coupon"] = text_of(payload, "Coupon") or ""
        with lock:
            refuse = SIGNIN["coupon_refuse"]
        if refuse is not None:
            return general_error(refuse, "Coupon refused")
        return "<ClaimCouponResponse/>" + ack()

    def get_pre_populated_roster(payload, record):
        record["language"] = text_of(payload, "ISOLanguage") or ""
        base = "https://127.0.0.1:%d/data" % server.PORTS["https"]
        return ("<GetPrePopulatedRosterResponse><RosterItem><Name>Starters</Name>"
                "<RosterSubItem><Name>Cats</Name><IsDefault>true</IsDefault><ImageType>png</ImageType>"
                "<ImageData>%s/64</ImageData></RosterSubItem>"
                "<RosterSubItem><Name>Dogs</Name><IsDefault>false</IsDefault><ImageType>png</ImageType>"
                "<ImageData>%s/96?v=2</ImageData></RosterSubItem>"
                "<RosterSubItem><Name>Unsafe</Name><IsDefault>false</IsDefault><ImageType>png</ImageType>"
                "<ImageData>%s/..</ImageData></RosterSubItem>"
                "</RosterItem></GetPrePopulatedRosterResponse>" % (base, base, base)) + ack()

    def get_peer_profile(payload, record):
        record["peer"] = text_of(payload, "PeerGUID") or ""
        return ("<GetPeerProfileResponse><ProfileValue><Field>City</Field><Value>Leeds</Value></ProfileValue>"
                "</GetPeerProfileResponse>") + ack()

    def get_peer_avatar_list(payload, record):
        record["peer"] = text_of(payload, "PeerGUID") or ""
        return ("<GetPeerAvatarListResponse><PeerAvatar><Id>1</Id><MD5>00</MD5><Endpoint>https://x/a</Endpoint>"
                "</PeerAvatar></GetPeerAvatarListResponse>") + ack()

    handlers["GetPendingActions"] = get_pending_actions
    handlers["PurgeActions"] = purge_actions
    handlers["GetPeerNetworkIdentity"] = get_peer_network_identity
    for element, function in (("ClaimCoupon", claim_coupon), ("GetPrePopulatedRoster", get_pre_populated_roster),
                              ("GetPeerProfile", get_peer_profile), ("GetPeerAvatarList", get_peer_avatar_list)):
        handlers.setdefault(element, function)

    plain_directory = server.directory_document

    def directory_document(variant):
        if variant == "newer10":
            return plain_directory("plain").replace(b"<Current>2.0.0.1</Current>", b"<Current>10.0.0.0</Current>")
        if variant == "initial_self":
            return plain_directory("plain").replace(b"C0FFEE00000000000000000000000003", guids["alice"].encode())
        if variant == "initial_bogus":
            return plain_directory("plain").replace(b"C0FFEE00000000000000000000000003", b"not-a-client")
        if variant == "message_go":
            body = plain_directory("message").replace(b"<ContinueAfterMessage>false", b"<ContinueAfterMessage>true")
            return body.replace(b"<Current>2.0.0.1</Current>", b"<Current>2.5.0.0</Current>")
        if variant == "message_newer":
            return plain_directory("message").replace(b"<Current>2.0.0.1</Current>", b"<Current>2.5.0.0</Current>")
        return plain_directory(variant)

    server.directory_document = directory_document


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    if name == "login_refuse" and args:
        SIGNIN["login_refuse"] = None if args[0] == "none" else int(args[0])
    elif name in ("login_action", "action") and len(args) >= 2:
        if args[0] not in BODIES and args[0] not in ("relayed", "other"):
            return "error unknown action kind"
        entry = (args[0], args[1], args[2] if len(args) > 2 else "")
        SIGNIN["login_actions" if name == "login_action" else "queued"].append(entry)
    elif name == "actions":
        return " ".join(a[1] for a in SIGNIN["queued"]) or "none"
    elif name == "coupon_refuse" and args:
        SIGNIN["coupon_refuse"] = None if args[0] == "none" else int(args[0])
    elif name == "login_proxy" and args:
        SIGNIN["login_proxy"] = None if args[0] == "none" else int(args[0])
    elif name == "identity_fill" and args and args[0] in ("on", "off"):
        SIGNIN["identity_fill"] = args[0] == "on"
    elif name == "upnp":
        return upnp_command(args) or "error unknown upnp mode"
    elif name == "reset_signin":
        SIGNIN.update(login_refuse=None, login_actions=[], queued=[], coupon_refuse=None, login_proxy=None,
                      identity_fill=False)
        UPNP.update(mode="ok", busy=set())
    else:
        return None
    return "ok"


# The fake UPnP gateway: a root description at /upnp/rootDesc.xml naming one
# WANIPConnection service whose control URL takes AddPortMapping and
# GetExternalIPAddress. Command "upnp ok|refuse|busy <port>...": ports that
# are "busy" answer error 718 (ConflictInMappingEntry); "refuse" answers 501
# to every mapping. Each mapping is recorded with its port, client and
# description.
UPNP = {"mode": "ok", "busy": set()}

ROOT_DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major><minor>0</minor></specVersion>
<URLBase>http://127.0.0.1:%d/</URLBase>
<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Loopback gateway</friendlyName><UDN>uuid:00000000-0000-0000-0000-000000000001</UDN>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<UDN>uuid:00000000-0000-0000-0000-000000000002</UDN>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/upnp/ctl/CmnIfCfg</controlURL>
<eventSubURL>/upnp/evt/CmnIfCfg</eventSubURL><SCPDURL>/upnp/WANCfg.xml</SCPDURL></service></serviceList>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<UDN>uuid:00000000-0000-0000-0000-000000000003</UDN>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/upnp/ctl/IPConn</controlURL>
<eventSubURL>/upnp/evt/IPConn</eventSubURL><SCPDURL>/upnp/WANIPCn.xml</SCPDURL></service></serviceList>
</device></deviceList></device></deviceList></device></root>
"""

SOAP = ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
        's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>%s</s:Body></s:Envelope>')
SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1"


def upnp_command(args):
    if not args:
        return None
    if args[0] in ("ok", "refuse"):
        UPNP["mode"], UPNP["busy"] = args[0], set()
    elif args[0] == "busy":
        UPNP["mode"], UPNP["busy"] = "ok", {int(a) for a in args[1:]}
    else:
        return None
    return "ok"


def upnp_get(handler, path):
    if path == "/upnp/rootDesc.xml":
        return handler.reply(200, (ROOT_DESCRIPTION % handler.server.server_address[1]).encode())
    return handler.reply(404, b"not found", "text/plain")


def upnp_fault(handler, code, description):
    body = SOAP % ('<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
                   '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>%d</errorCode>'
                   '<errorDescription>%s</errorDescription></UPnPError></detail></s:Fault>' % (code, description))
    return handler.reply(500, body.encode(), 'text/xml; charset="utf-8"')


def upnp_post(handler, body):
    action = handler.headers.get("SOAPAction", "").strip('"').split("#")[-1]
    fields = {}
    try:
        for element in ET.fromstring(body).iter():
            fields[element.tag.split("}")[-1]] = element.text or ""
    except Exception:
        return upnp_fault(handler, 402, "Invalid Args")
    handler.record(element=action, port=fields.get("NewExternalPort", ""),
                   client=fields.get("NewInternalClient", ""), description=fields.get("NewPortMappingDescription", ""))
    if action == "GetExternalIPAddress":
        return handler.reply(200, (SOAP % ('<u:GetExternalIPAddressResponse xmlns:u="%s"><NewExternalIPAddress>'
                                           '203.0.113.7</NewExternalIPAddress></u:GetExternalIPAddressResponse>'
                                           % SERVICE)).encode(), 'text/xml; charset="utf-8"')
    if action != "AddPortMapping":
        return upnp_fault(handler, 401, "Invalid Action")
    if UPNP["mode"] == "refuse":
        return upnp_fault(handler, 501, "Action Failed")
    if int(fields.get("NewExternalPort", "0") or 0) in UPNP["busy"]:
        return upnp_fault(handler, 718, "ConflictInMappingEntry")
    return handler.reply(200, (SOAP % '<u:AddPortMappingResponse xmlns:u="%s"/>' % SERVICE).encode(),
                         'text/xml; charset="utf-8"')
