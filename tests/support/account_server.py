"""Account answers of the loopback server: "CreateAccount" makes a member
(a taken name gets suggestions instead) and "ValidateAccount" checks an
existing one, with switches for the answers a test wants (see COMMANDS).

Installed over the server's handlers by install(); written from the wire
documents alone, like the rest of the server. Members made here are known
to ClientLogin too, so a new account signs in."""
import hashlib
import re
import threading

import network_state

LOCK = threading.Lock()
ACCOUNT = {"reply": "normal", "code": 0, "made": []}
KNOWN = {"accounts": {}, "guids": {}}  # the server's tables of members, set by install()

COMMANDS = """account_reply <kind> [code]  normal | silent (an answer with neither a CreateAccountResponse nor an
                             ACK error) | bad_guid (a ClientGUID that names no account key) |
                             error <code> (a general error)
account_reset                the members made here are forgotten, the reply is normal again
Directory variants: update_newer, update_required (the "endpoints" directory offering a newer version, or
requiring it, whose installer is the plain-HTTP /update/setup.bin)"""


def suggestions(user, taken):
    """Six free names made from the taken one."""
    names = []
    number = 1
    while len(names) < 6:
        name = "%s%d" % (user, number)
        if name not in taken:
            names.append(name)
        number += 1
    return names


def install(server):
    handles, ack, general_error, text_of = server.handles, server.ack, server.general_error, server.text_of
    accounts, guids = server.ACCOUNTS, server.ACCOUNT_GUIDS
    KNOWN.update(accounts=accounts, guids=guids)

    @handles("CreateAccount")
    def create_account(payload, record):
        user = text_of(payload, "Username") or ""
        password = text_of(payload, "Password") or ""
        codes = [code.text or "" for code in payload.findall("EmailOptIn/OptInCode")]
        record.update(user=user, alias=text_of(payload, "Alias") or "", email=text_of(payload, "Email") or "",
                      optin=",".join(codes) if payload.find("EmailOptIn") is not None else "none")
        with LOCK:
            reply, code = ACCOUNT["reply"], ACCOUNT["code"]
            if reply == "silent":
                return ack()
            if reply == "error":
                return general_error(code, "Refused")
            if user in accounts:
                names = "".join("<SuggestedName>%s</SuggestedName>" % name for name in suggestions(user, accounts))
                return "<CreateAccountResponse>%s</CreateAccountResponse>" % names + ack()
            guid = hashlib.md5(user.encode()).hexdigest().upper()
            if reply == "bad_guid":
                guid = "..\\Global"
            else:
                accounts[user] = password
                guids[user] = guid
                ACCOUNT["made"].append(user)
                with server.STATE_LOCK:
                    server.ALIASES[guid] = text_of(payload, "Alias") or ""
        return "<CreateAccountResponse><ClientGUID>%s</ClientGUID></CreateAccountResponse>" % guid + ack()

    @handles("ValidateAccount")
    def validate_account(payload, record):
        user = text_of(payload, "Username") or ""
        record.update(user=user)
        with LOCK:
            if not network_state.password_matches(accounts.get(user), text_of(payload, "Password")):
                return general_error(4002, "Invalid user name or password")
            guid = guids[user]
        return "<ValidateAccountResponse><ClientGUID>%s</ClientGUID></ValidateAccountResponse>" % guid + ack()

    plain_directory = server.directory_document

    def directory_document(variant):
        if variant not in ("update_newer", "update_required"):
            return plain_directory(variant)
        body = plain_directory("endpoints")
        versions = b"<Required>1.0.0.0</Required><Current>2.5.0.0</Current>"
        if variant == "update_required":
            versions = b"<Required>3.0.0.0</Required><Current>3.0.0.0</Current>"
        body = body.replace(b"<Required>1.0.0.0</Required><Current>2.0.0.1</Current>", versions)
        installer = "http://127.0.0.1:%d/update/setup.bin" % server.PORTS["http"]
        return re.sub(rb"<UpdateURL>[^<]*</UpdateURL>", b"<UpdateURL>" + installer.encode() + b"</UpdateURL>", body)

    server.directory_document = directory_document


def command(name, args):
    """Answers a command of this module, or None when it is not one."""
    with LOCK:
        if name == "account_reply" and args and args[0] in ("normal", "silent", "bad_guid", "error"):
            ACCOUNT["reply"] = args[0]
            ACCOUNT["code"] = int(args[1]) if len(args) > 1 else 1000
        elif name == "account_reset":
            for user in ACCOUNT["made"]:
                KNOWN["accounts"].pop(user, None)
                KNOWN["guids"].pop(user, None)
            ACCOUNT.update(reply="normal", code=0, made=[])
        else:
            return None
    return "ok"
