"""A real SMTP server for the tests: aiosmtpd on a free loopback port, AUTH LOGIN
after EHLO only (as Exim and OpenSMTPD: not after HELO), one accepted user. Plain by
default (AUTH without TLS); with --tls starttls it offers STARTTLS and takes nothing but
EHLO, STARTTLS and QUIT before it; with --tls implicit it speaks TLS from the first byte.
With --refuse-ehlo it is a server of the old protocol: EHLO is refused, AUTH taken after
HELO. With --plain-only AUTH PLAIN is the only login offered; with --no-auth there is none
(AUTH is refused as not enabled) and mail is taken from anyone. Each mail it takes is written to DIR as
N.envelope (sender, recipients, login, subject; UTF-8), N.body (the decoded body, UTF-8)
and N.eml (the raw bytes). Prints "PORT n" once it listens; runs until SIGTERM."""

import argparse
import asyncio
import email
import email.header
import email.policy
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, syntax


class OldProtocolSMTP(SMTP):
    """Knows no EHLO, and takes AUTH after HELO as such servers did."""

    @syntax("EHLO hostname")
    async def smtp_EHLO(self, hostname):
        await self.push("502 5.5.1 EHLO not implemented")

    @syntax("AUTH <mechanism>")
    async def smtp_AUTH(self, arg):
        extended = self.session.extended_smtp
        self.session.extended_smtp = True
        try:
            await super().smtp_AUTH(arg)
        finally:
            self.session.extended_smtp = extended


class Recorder:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.directory, str(self.count))
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        subject = "".join(
            part.decode(charset or "ascii") if isinstance(part, bytes) else part
            for part, charset in email.header.decode_header(message.get("Subject", "")))
        body = message.get_payload(decode=True).decode(message.get_content_charset())
        login = session.auth_data.login.decode() if session.authenticated else ""
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        with open(base + ".body", "w", encoding="utf-8", newline="") as f:
            f.write(body)
        with open(base + ".envelope", "w", encoding="utf-8", newline="") as f:
            f.write("from " + envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                f.write("to " + rcpt + "\n")
            f.write("login " + login + "\n")
            f.write("subject " + subject + "\n")
        return "250 OK queued as " + str(self.count)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--tls", choices=["starttls", "implicit"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse-ehlo", action="store_true")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--plain-only", action="store_true")
    parser.add_argument("--no-auth", action="store_true")
    args = parser.parse_args()

    context = None
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        # Not handled: a refusal is answered with the server's own 535.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    recorder = Recorder(args.dir)

    starttls = args.tls == "starttls"

    def factory():
        # With STARTTLS the server refuses AUTH until the session is encrypted.
        kind = OldProtocolSMTP if args.refuse_ehlo else SMTP
        return kind(recorder, hostname="zembra-test", auth_require_tls=starttls,
                    tls_context=context if starttls else None,
                    require_starttls=starttls,
                    authenticator=None if args.no_auth else authenticator,
                    auth_exclude_mechanism=["LOGIN"] if args.plain_only else None,
                    loop=loop)

    implicit = context if args.tls == "implicit" else None
    server = loop.run_until_complete(
        loop.create_server(factory, host=args.host, port=0, ssl=implicit))
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    server.close()
    loop.run_until_complete(server.wait_closed())


if __name__ == "__main__":
    main()
