#!/usr/bin/python3
"""A mail server for tests: aiosmtpd's SMTP on 127.0.0.1, its port chosen by the system.

    smtp_sink.py FOLDER [--refuse]

Prints "port N" once it listens. Every message it takes is written to FOLDER as N.eml (the bytes as
received), then N.json beside it: mail_from, rcpt_tos, login and password (when the client logged in),
and the message as python's own e-mail parser reads it: subject (decoded), to, message_id,
content_type, charset and body (decoded text). Both files mode 0600. AUTH PLAIN and LOGIN are offered without TLS (the server is on loopback only) and
any login is taken. --refuse: every recipient is refused with "550". Ends on SIGTERM.
"""
import asyncio
import email
import email.policy
import json
import os
import signal
import sys

from aiosmtpd.smtp import SMTP, AuthResult

folder = sys.argv[1]
refuse = "--refuse" in sys.argv[2:]
received = 0


def write_private(path, data):
    fd = os.open(path + ".part", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as out:
        out.write(data)
    os.rename(path + ".part", path)


def authenticator(server, session, envelope, mechanism, auth_data):
    return AuthResult(success=True, auth_data=auth_data)


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if refuse:
            return "550 recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global received
        received += 1
        base = os.path.join(folder, str(received))
        login = session.auth_data
        data = envelope.original_content or envelope.content
        write_private(base + ".eml", data)
        message = email.message_from_bytes(data, policy=email.policy.default)
        envelope_text = {
            "subject": str(message["subject"]),
            "to": str(message["to"]),
            "message_id": str(message["message-id"]),
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "body": message.get_content(),
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login.login.decode() if login else None,
            "password": login.password.decode() if login else None,
        }
        write_private(base + ".json", json.dumps(envelope_text).encode())
        return "250 Message accepted"


async def main():
    loop = asyncio.get_running_loop()
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    server = await loop.create_server(
        lambda: SMTP(Handler(), hostname="sink.test", authenticator=authenticator, auth_require_tls=False),
        "127.0.0.1", 0)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    await stop
    server.close()


asyncio.run(main())
