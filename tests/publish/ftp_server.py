"""A throw-away FTP server for the publishing tests.

Usage: ftp_server.py ROOT USER PASSWORD [--tls CERT KEY] [--no-mlsd] [--drop-upload-after BYTES]
                     [--trickle BYTES_PER_SECOND] [--report-logins]
Listens on a free port of 127.0.0.1 and prints that port on its first line;
with --report-logins, a line "login" for every login after it.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def dropping_dtp_handler(limit):
    """A data channel that cuts the first upload short: once it has received
    `limit` bytes it drops the data and the control connection, as a server
    that crashes or loses its network would."""

    class DroppingDTPHandler(DTPHandler):
        dropped = False

        def handle_read(self):
            super().handle_read()
            if self.receive and not DroppingDTPHandler.dropped and self.tot_bytes_received >= limit:
                DroppingDTPHandler.dropped = True
                self.cmd_channel.close()

        handle_read_event = handle_read

    return DroppingDTPHandler


def main(argv):
    root, user, password = argv[1:4]
    options = argv[4:]
    handler = FTPHandler
    if "--tls" in options:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class EagerTLS_DTPHandler(TLS_DTPHandler):
            """Answers a client that opens the data channel's TLS session
            before it sends the transfer command (pyftpdlib waits for the
            command and the client's handshake stalls)."""

            def __init__(self, sock, cmd_channel):
                super().__init__(sock, cmd_channel)
                if self.connected and self._ssl_accepting:
                    with self._handle_ssl_want_rw():
                        self._do_ssl_handshake()

        at = options.index("--tls")
        handler = TLS_FTPHandler
        handler.dtp_handler = EagerTLS_DTPHandler
        handler.certfile = options[at + 1]
        handler.keyfile = options[at + 2]
        handler.tls_control_required = True
        handler.tls_data_required = True
    if "--no-mlsd" in options:
        handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k != "MLSD"}
    if "--drop-upload-after" in options:
        handler.dtp_handler = dropping_dtp_handler(int(options[options.index("--drop-upload-after") + 1]))
    if "--trickle" in options:
        from pyftpdlib.handlers import ThrottledDTPHandler

        class TricklingDTPHandler(ThrottledDTPHandler):
            """Moves listings and files at the given rate: a few bytes a second
            is a hostile or hopelessly overloaded server."""
            read_limit = write_limit = int(options[options.index("--trickle") + 1])

        handler.dtp_handler = TricklingDTPHandler
    if "--report-logins" in options:
        base = handler

        class ReportingHandler(base):
            def on_login(self, username):
                print("login", flush=True)
                super().on_login(username)

        handler = ReportingHandler
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 256
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main(sys.argv)
