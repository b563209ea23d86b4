"""A scripted TLS server for the tests: one connection on a free loopback port. After the
handshake it sends --reply, then ends as told:
  notify  sends close_notify and waits for the client's;
  cut     closes the connection without close_notify;
  stall   sends nothing more and reads what the client sends until the client ends;
  answer  waits for the client's close_notify and answers it a moment later, then sees
          whether the client was still there to read it: "close_notify" when it was and
          then closed, "gone" when it had closed its end before the answer.
Prints "PORT n" once it listens, then, when the connection is over, one line saying how
the client ended it: "CLIENT close_notify", "CLIENT cut", "CLIENT handshake-failed" or
"CLIENT none" (the server ended it, or the wait ran out). The bytes the client sent go to
DIR/received. Stops by itself within about 20 seconds."""

import argparse
import socket
import select
import ssl


def answer(conn):
    try:
        while conn.recv(4096):
            pass
        # A client that does not wait closes its end meanwhile.
        readable, _, _ = select.select([conn], [], [], 0.2)
        if readable:
            return "gone"
        plain = conn.unwrap()
        return "close_notify" if plain.recv(1) == b"" else "none"
    except (OSError, ssl.SSLError):
        return "cut"


def serve(conn, raw, end):
    received = b""
    if end == "answer":
        return answer(conn), received
    if end == "cut":
        raw.shutdown(socket.SHUT_RDWR)
        return "none", received
    if end == "notify":
        try:
            conn.unwrap()
            return "close_notify", received
        except (OSError, ssl.SSLError):
            return "cut", received
    try:
        while True:
            data = conn.recv(4096)
            if not data:
                return "close_notify", received
            received += data
    except ssl.SSLEOFError:
        return "cut", received
    except (OSError, ssl.SSLError):
        return "none", received


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--reply", default="")
    parser.add_argument("--end", choices=["notify", "cut", "stall", "answer"], default="notify")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(10)
    print("PORT", listener.getsockname()[1], flush=True)

    verdict, received = "none", b""
    try:
        raw, _ = listener.accept()
        raw.settimeout(10)
        conn = context.wrap_socket(raw, server_side=True, suppress_ragged_eofs=False)
    except (OSError, ssl.SSLError):
        verdict = "handshake-failed"
    else:
        if args.reply:
            conn.sendall(args.reply.encode())
        verdict, received = serve(conn, raw, args.end)
        raw.close()
    with open(args.dir + "/received", "wb") as f:
        f.write(received)
    print("CLIENT", verdict, flush=True)


if __name__ == "__main__":
    main()
