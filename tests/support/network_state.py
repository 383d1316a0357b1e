"""The network's lasting state on the loopback server, kept in a folder when
the server is started with "--state <folder>" (the demo's server is; the
tests' servers start empty unless they ask for a folder).

What a member leaves on the network and meets again at the next start of the
server: the accounts made with "CreateAccount" (the password as a salted
PBKDF2 hash, never in the clear), the aliases the members chose, the members'
records (public key, last address; everyone starts offline), their pending
actions (invitations and relayed requests not yet fetched), their profiles and
avatar lists, and the public directory. It is written to "network.json" in
the folder after every request and command that may change it (only when it
did change), through a temporary file, so that a killed server leaves the
last whole state behind.

Installed by loopback_server.py (install(module, folder)) after every other
module, so that it saves what their handlers change."""
import hashlib
import json
import os
import secrets
import threading

FILE_NAME = "network.json"
ITERATIONS = 100000
LOCK = threading.Lock()  # one save at a time
SAVED = {"text": None, "folder": None}
HASHES = {}  # user -> {"salt", "hash"}: the stored form of each password


def hash_password(password, salt):
    return hashlib.pbkdf2_hmac("sha256", password.encode(), bytes.fromhex(salt), ITERATIONS).hex()


def password_matches(stored, password):
    """Whether the password is the account's: `stored` is its clear text
    (the built-in accounts and those made in this run) or its stored hash."""
    if password is None or stored is None:
        return False
    if isinstance(stored, dict):
        return secrets.compare_digest(hash_password(password, stored["salt"]), stored["hash"])
    return secrets.compare_digest(stored.encode(), password.encode())


def stored_password(user, password):
    """The stored form of an account's password, made once."""
    if isinstance(password, dict):
        return password
    known = HASHES.get(user)
    if known is None or not password_matches(known, password):
        salt = secrets.token_hex(16)
        known = {"salt": salt, "hash": hash_password(password, salt)}
        HASHES[user] = known
    return known


def snapshot(server, built_in):
    import profile_server
    import public_directory
    with server.STATE_LOCK:
        accounts = {user: (server.ACCOUNT_GUIDS[user], password) for user, password in server.ACCOUNTS.items()
                    if user not in built_in and user in server.ACCOUNT_GUIDS}
        aliases = dict(server.ALIASES)
        members = {guid: {k: v for k, v in member.items() if k != "online"} for guid, member in server.MEMBERS.items()}
        pending = {guid: list(actions) for guid, actions in server.PENDING_ACTIONS.items() if actions}
        next_action = server.PEER_STATE["next_action"]
        public = {}
        for guid, entry in public_directory.PUBLIC.items():
            files = {file_guid: {k: v for k, v in file.items() if k != "signature"}
                     for file_guid, file in entry["files"].items()}
            public[guid] = dict(entry, files=files)
    with profile_server.LOCK:
        profiles = {guid: dict(values) for guid, values in profile_server.STATE["profiles"].items()}
        avatars = {guid: [list(avatar) for avatar in entries] for guid, entries in profile_server.STATE["avatars"].items()}
    return {
        "accounts": {user: {"guid": guid, "password": stored_password(user, password)}
                     for user, (guid, password) in sorted(accounts.items())},
        "aliases": aliases, "members": members, "pending_actions": pending, "next_action": next_action,
        "profiles": profiles, "avatars": avatars, "public": public,
    }


def load(server, state):
    import profile_server
    import public_directory
    with server.STATE_LOCK:
        for user, account in state.get("accounts", {}).items():
            server.ACCOUNTS.setdefault(user, account["password"])
            server.ACCOUNT_GUIDS.setdefault(user, account["guid"])
        server.ALIASES.update(state.get("aliases", {}))
        for guid, member in state.get("members", {}).items():
            server.MEMBERS[guid] = dict(member, online=False)
        for guid, actions in state.get("pending_actions", {}).items():
            server.PENDING_ACTIONS.setdefault(guid, []).extend(actions)
        server.PEER_STATE["next_action"] = max(server.PEER_STATE["next_action"], state.get("next_action", 1))
        for guid, entry in state.get("public", {}).items():
            for file in entry["files"].values():
                text = file.get("signature_text") or ""
                file["signature"] = public_directory.read_signature(text) if text else None
            public_directory.PUBLIC[guid] = entry
    with profile_server.LOCK:
        profile_server.STATE["profiles"].update(state.get("profiles", {}))
        profile_server.STATE["avatars"].update(
            {guid: [tuple(avatar) for avatar in entries] for guid, entries in state.get("avatars", {}).items()})


def install(server, folder):
    built_in = frozenset(server.ACCOUNTS)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, FILE_NAME)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as saved:
            load(server, json.load(saved))
    SAVED["folder"] = folder

    def save():
        with LOCK:
            text = json.dumps(snapshot(server, built_in), indent=1, sort_keys=True)
            if text == SAVED["text"]:
                return
            temporary = path + ".new"
            descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(descriptor, "w", encoding="utf-8") as out:
                out.write(text)
            os.replace(temporary, path)
            SAVED["text"] = text

    plain_post = server.Handler.do_POST

    def do_post(self):
        try:
            plain_post(self)
        finally:
            save()

    server.Handler.do_POST = do_post
    plain_command = server.command

    def command(line):
        answer = plain_command(line)
        # A test may ask these as often as it likes: they change nothing.
        if line.split()[:1] not in (["public_files"], ["count"], ["get"], ["connections"], ["actions"]):
            save()
        return answer

    server.command = command
    save()
