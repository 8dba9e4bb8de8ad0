#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the download tests, on Debian's pyftpdlib.

Listens on a free port, prints "PORT <n>" on standard output once it accepts connections, and
serves ROOT read-only to one user until it is killed. Switches make it behave like the servers
the download has to cope with:

  --login-folder SUB  the session starts in /SUB instead of /
  --refuse-port       "PORT" is answered 502
  --no-active-connect "PORT" is accepted but the data connection never comes (a client behind NAT)
  --empty-missing     "LIST" of a missing name gives an empty listing instead of 550
  --refuse-list       every "LIST" is answered 550
  --silent-from CMD   from the first CMD on, no command is answered
  --late-replies      the replies to a transfer come 0.3 s after its data, when the data
                      connection is closed already
  --rate BYTES        data connections send at most BYTES per second
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="vdx")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--login-folder", default="")
    parser.add_argument("--refuse-port", action="store_true")
    parser.add_argument("--no-active-connect", action="store_true")
    parser.add_argument("--empty-missing", action="store_true")
    parser.add_argument("--refuse-list", action="store_true")
    parser.add_argument("--silent-from", default="")
    parser.add_argument("--late-replies", action="store_true")
    parser.add_argument("--rate", type=int, default=0)
    args = parser.parse_args()

    # pyftpdlib sets up its own console logging unless a handler is there.
    log = logging.getLogger("pyftpdlib")
    log.addHandler(logging.NullHandler())
    log.setLevel(logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        auth_failed_timeout = 0
        silent = False
        held = None

        def respond(self, resp, *rest, **options):
            if self.held is not None:
                self.held.append(resp)
                return
            FTPHandler.respond(self, resp, *rest, **options)

        def push_dtp_data(self, *args_, **kwargs):
            if not args.late_replies:
                return FTPHandler.push_dtp_data(self, *args_, **kwargs)
            self.held = []
            FTPHandler.push_dtp_data(self, *args_, **kwargs)

            def release():
                held, self.held = self.held, None
                for resp in held:
                    FTPHandler.respond(self, resp)

            self.ioloop.call_later(0.3, release)

        def on_login(self, username):
            if args.login_folder:
                self.fs.cwd = "/" + args.login_folder

        def pre_process_command(self, line, cmd, arg):
            if args.silent_from and cmd == args.silent_from:
                self.silent = True
            if self.silent:
                return
            FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_PORT(self, line):
            if args.refuse_port:
                self.respond("502 PORT not implemented.")
            elif args.no_active_connect:
                self.respond("200 PORT command successful.")
            else:
                FTPHandler.ftp_PORT(self, line)

        def ftp_ABOR(self, line):
            if args.no_active_connect and self._out_dtp_queue is not None:
                # The connection to the client was still being tried.
                self._out_dtp_queue = None
                self.respond("425 Can't open data connection.")
                self.respond("226 ABOR command successful.")
                return
            FTPHandler.ftp_ABOR(self, line)

        def ftp_LIST(self, path):
            if args.refuse_list:
                self.respond("550 Listing not allowed here.")
                return None
            if args.empty_missing and not self.fs.lexists(path):
                self.push_dtp_data(b"", cmd="LIST")
                return path
            return FTPHandler.ftp_LIST(self, path)

    if args.rate:
        ThrottledDTPHandler.read_limit = args.rate
        ThrottledDTPHandler.write_limit = args.rate
        Handler.dtp_handler = ThrottledDTPHandler
    Handler.authorizer = authorizer
    Handler.banner = "vdx test server ready."

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
