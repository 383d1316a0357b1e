"""Hosted-upload answers of the loopback server: the upload capacity, the
inquiry's list of wanted files, the invitation's ticket and a failing session
end, each chosen by the test with a command (see COMMANDS).

The invitation of a ticket is kept; when its upload session ends well, each
member it names (by PeerGUID) gets it as a PeerInvite among its pending
actions, from the member who sent it, as the network delivers it.

Installed over the server's handlers by install(); written from the wire
documents alone, like the rest of the server."""
import threading
import xml.etree.ElementTree as ET

import member_actions

LOCK = threading.Lock()
SIZES = ("ImageThumb", "ImageSmallPreview", "ImageLargePreview", "VideoThumb", "VideoMultiFramePreview", "AudioThumb")
CLIPS = ("VideoClip", "AudioClip")
DEFAULTS = {
    "ImageThumb": (96, 96), "ImageSmallPreview": (320, 320), "ImageLargePreview": (640, 640),
    "VideoThumb": (96, 96), "VideoMultiFramePreview": (320, 240), "AudioThumb": (96, 96),
    "VideoClip": (348000, 30000), "AudioClip": (128000, 30000),
}
HOSTED = {}

COMMANDS = """hosted_capacity <kind>       full | no_il_vc (no large preview, no video clip) | no_video | no_audio
hosted_size <element> <x> <y> a preview's size (ImageThumb ... AudioThumb)
hosted_clip <element> <bitrate> <ms>   VideoClip or AudioClip limits
hosted_required all | <id>...  the inquiry's RequiredFiles: every id asked, or these ids
hosted_end_fail on | off      UploadSessionEnd answers a general error
hosted_reset                  all of the above as at start"""


def reset():
    HOSTED.clear()
    HOSTED.update(capacity="full", numbers=dict(DEFAULTS), required=None, end_fail=False, tickets=0, invitations={})


reset()


def capacity_xml():
    kind, numbers = HOSTED["capacity"], HOSTED["numbers"]

    def size(name):
        x, y = numbers[name]
        return "<%s><Size><x>%d</x><y>%d</y></Size></%s>" % (name, x, y, name)

    def clip(name):
        bitrate, running = numbers[name]
        return "<%s><Bitrate>%d</Bitrate><MaxRunningTime>%d</MaxRunningTime></%s>" % (name, bitrate, running, name)

    image = size("ImageThumb") + size("ImageSmallPreview") + ("" if kind == "no_il_vc" else size("ImageLargePreview"))
    video = size("VideoThumb") + size("VideoMultiFramePreview") + ("" if kind == "no_il_vc" else clip("VideoClip"))
    audio = size("AudioThumb") + clip("AudioClip")
    parts = ["<GetUploadCapacityResponse><PrivateAlbumsUsed>1</PrivateAlbumsUsed>"
             "<PrivateAlbumsRemaining>9</PrivateAlbumsRemaining><PublicAlbumsUsed>2</PublicAlbumsUsed>"
             "<PublicAlbumsRemaining>8</PublicAlbumsRemaining><AllowedMediaPerAlbum>100</AllowedMediaPerAlbum>"
             "<NumDaysHosted>30</NumDaysHosted>", "<ImageUploadCapacity>%s</ImageUploadCapacity>" % image]
    if kind != "no_video":
        parts.append("<VideoUploadCapacity>%s</VideoUploadCapacity>" % video)
    if kind != "no_audio":
        parts.append("<AudioUploadCapacity>%s</AudioUploadCapacity>" % audio)
    parts.append("</GetUploadCapacityResponse>")
    return "".join(parts)


def install(server):
    handles, ack, general_error, text_of = server.handles, server.ack, server.general_error, server.text_of
    plain_end = server.HANDLERS["UploadSessionEnd"]

    @handles("GetUploadCapacity")
    def get_upload_capacity(payload, record):
        with LOCK:
            return capacity_xml() + ack()

    @handles("UploadInquiryRequest")
    def upload_inquiry(payload, record):
        asked = [text_of(item, "ID") or "" for item in payload.findall("UploadInquiryFile")]
        record["ids"] = " ".join(asked)
        record["descriptors"] = " ".join(text_of(item, "PreviewDescriptor") or ""
                                         for item in payload.findall("UploadInquiryFile"))
        with LOCK:
            wanted = asked if HOSTED["required"] is None else HOSTED["required"]
        ids = "".join("<ID>%s</ID>" % i for i in wanted)
        return "<UploadInquiryResponse><RequiredFiles>%s</RequiredFiles></UploadInquiryResponse>" % ids + ack()

    @handles("InviteUpload")
    def invite_upload(payload, record):
        record["document"] = ET.tostring(payload, encoding="unicode")
        container = payload.find("InviteContentContainer")
        invitation = {
            "sender": server.asking_member(record),
            "type": text_of(payload, "InviteType") or "",
            "message": text_of(payload, "PersonalMessage") or "",
            "album": text_of(container, "GUID") or "" if container is not None else "",
            "name": text_of(container, "Name") or "" if container is not None else "",
            "receivers": [(text_of(receiver, "PeerGUID"), text_of(receiver, "Coupon") or "")
                          for receiver in payload.findall("InviteReceiverList")],
        }
        with LOCK:
            HOSTED["tickets"] += 1
            ticket = "TICKET-%d" % HOSTED["tickets"]
            HOSTED["invitations"][ticket] = invitation
        record["ticket"] = ticket
        return "<InviteUploadResponse><UploadSessionTicket>%s</UploadSessionTicket></InviteUploadResponse>" % (
            ticket) + ack()

    def deliver(ticket):
        with LOCK:
            invitation = HOSTED["invitations"].pop(ticket, None)
        names = {guid: name for name, guid in server.ACCOUNT_GUIDS.items()}
        if invitation is None or invitation["sender"] not in names:
            return
        for number, (member, coupon) in enumerate(invitation["receivers"]):
            if member in names:
                body = member_actions.peer_invite(names[invitation["sender"]], invitation["sender"], coupon,
                                                  invitation["album"], invitation["name"], invitation["type"],
                                                  invitation["message"])
                member_actions.queue_action(server, member, "%s-%d" % (ticket, number), body)

    @handles("UploadSessionEnd")
    def upload_session_end(payload, record):
        answer = plain_end(payload, record)
        with LOCK:
            fail = HOSTED["end_fail"]
        if fail:
            return general_error(5002, "Session not ended")
        if text_of(payload, "CompletionCode") == "0000":
            deliver(text_of(payload, "SessionToken") or "")
        return answer


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    with LOCK:
        if name == "hosted_capacity" and args and args[0] in ("full", "no_il_vc", "no_video", "no_audio"):
            HOSTED["capacity"] = args[0]
        elif name == "hosted_size" and len(args) == 3 and args[0] in SIZES:
            HOSTED["numbers"][args[0]] = (int(args[1]), int(args[2]))
        elif name == "hosted_clip" and len(args) == 3 and args[0] in CLIPS:
            HOSTED["numbers"][args[0]] = (int(args[1]), int(args[2]))
        elif name == "hosted_required" and args:
            HOSTED["required"] = None if args == ["all"] else list(args)
        elif name == "hosted_end_fail" and args and args[0] in ("on", "off"):
            HOSTED["end_fail"] = args[0] == "on"
        elif name == "hosted_reset":
            reset()
        else:
            return None
    return "ok"
