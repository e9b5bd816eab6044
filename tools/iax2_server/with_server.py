#!/usr/bin/env python3
"""Runs one command while the IAX2 test server runs, for test runners such as ctest.

Usage:
  python3 tools/iax2_server/with_server.py [server options] -- command [args...]

The server starts on free ports (unless --port or --control-port is given) with
its log in --log (default: iax2_server.log in the current folder); once it is
ready the command runs with these variables in its environment:
  QUILLORA_IAX2_PORT       the server's UDP port on 127.0.0.1
  QUILLORA_IAX2_CONTROL    the control port on 127.0.0.1 (TCP)
  QUILLORA_IAX2_LOG        the log file's absolute path
Wine hands them on to Windows programs. The server is stopped when the command
ends, and the command's exit status is this program's.
"""

import argparse
import os
import re
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def split_argv(argv):
    if "--" not in argv:
        sys.exit("usage: with_server.py [server options] -- command [args...]")
    cut = argv.index("--")
    server_args, command = argv[:cut], argv[cut + 1:]
    if not command:
        sys.exit("with_server.py: no command after --")
    return server_args, command


def main(argv=None):
    server_args, command = split_argv(sys.argv[1:] if argv is None else argv)
    given = argparse.ArgumentParser(add_help=False)
    for name in ("--port", "--control-port", "--log"):
        given.add_argument(name)
    given, _ = given.parse_known_args(server_args)
    extra = []
    if given.port is None:
        extra += ["--port", "0"]
    if given.control_port is None:
        extra += ["--control-port", "0"]
    log = os.path.abspath(given.log or "iax2_server.log")
    if given.log is None:
        extra += ["--log", log]
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "iax2_server.py"),
                               *server_args, *extra], stdout=subprocess.PIPE, text=True)
    ready = server.stdout.readline()
    match = re.match(r"READY udp=[\d.]+:(\d+) control=[\d.]+:(\d+)", ready)
    if not match:
        server.kill()
        server.wait()
        sys.exit(f"with_server.py: the server did not start: {ready!r}")
    env = dict(os.environ, QUILLORA_IAX2_PORT=match.group(1),
               QUILLORA_IAX2_CONTROL=match.group(2), QUILLORA_IAX2_LOG=log)
    try:
        status = subprocess.call(command, env=env)
    finally:
        try:
            with socket.create_connection(("127.0.0.1", int(match.group(2))), timeout=5) as ctl:
                ctl.sendall(b"quit\n")
                ctl.recv(64)
            server.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            server.kill()
            server.wait()
        server.stdout.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
