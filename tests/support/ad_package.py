"""The advertisement answers of the loopback server: GetAdPackage, in the
variant the test chooses.

Installed by loopback_server.py (install(module)). The good package is a
Flash advertisement of 320 x 200 for 25 s whose sponsor is "Brought to you
by the loopback" at http://127.0.0.1:<http port>/sponsor; each other package
variant spoils one thing of it.

Commands (one line each, answered "ok"):
  ad_package <variant>   good | noad | refused | nosize | nosizexy | lowerguid | shortguid | notflash |
                         nourl | noduration | notext | nosponsorurl | held (the answer, a good package,
                         waits until ad_release, 30 s at most)
  ad_release             the held answers go
  ad_reset               good, nothing held
"""
import threading
from xml.sax.saxutils import escape

LOCK = threading.Lock()
STATE = {}
RELEASE = threading.Event()
SPOILED = {
    "nosize": ("AdMediaPreferredSize", None),
    "nosizexy": ("AdMediaPreferredSize", ""),
    "lowerguid": ("AdMediaGUID", "0123456789abcdef0123456789abcdef"),
    "shortguid": ("AdMediaGUID", "0123"),
    "notflash": ("AdMediaType", "MPEG"),
    "nourl": ("AdContentURL", ""),
    "noduration": ("AdDuration", "0"),
    "notext": ("AdSponsorText", ""),
    "nosponsorurl": ("AdSponsorURL", ""),
}
VARIANTS = {"good", "noad", "refused", "held"} | set(SPOILED)


def reset():
    STATE.clear()
    STATE.update(variant="good")
    RELEASE.clear()


reset()


def package(port, variant):
    fields = [
        ("AdMediaGUID", "0123456789ABCDEF0123456789ABCDEF"),
        ("AdMediaType", "FLSH"),
        ("AdContentURL", "http://127.0.0.1:%d/ad.swf" % port),
        ("AdDuration", "25000"),
        ("AdMediaPreferredSize", "<Size><x>320</x><y>200</y></Size>"),
        ("AdSponsorURL", "http://127.0.0.1:%d/sponsor" % port),
        ("AdSponsorText", escape("Brought to you by the loopback")),
    ]
    spoiled, value = SPOILED.get(variant, (None, None))
    parts = []
    for name, text in fields:
        if name == spoiled:
            if value is None:
                continue
            text = value
        parts.append("<%s>%s</%s>" % (name, text, name))
    return "<AdPackage>%s</AdPackage>" % "".join(parts)


def install(server):
    ack, general_error = server.ack, server.general_error

    def get_ad_package(payload, record):
        with LOCK:
            variant = STATE["variant"]
        record["variant"] = variant
        if variant == "refused":
            return general_error(5002, "No advertisement")
        if variant == "noad":
            return "<GetAdPackageResponse><NoAd/></GetAdPackageResponse>" + ack()
        if variant == "held":
            RELEASE.wait(30)
        return "<GetAdPackageResponse>%s</GetAdPackageResponse>" % package(server.PORTS["http"], variant) + ack()

    server.HANDLERS["GetAdPackage"] = get_ad_package


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    with LOCK:
        if name == "ad_package" and len(args) == 1 and args[0] in VARIANTS:
            STATE["variant"] = args[0]
        elif name == "ad_release":
            RELEASE.set()
        elif name == "ad_reset":
            reset()
        else:
            return None
    return "ok"
