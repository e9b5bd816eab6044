#!/usr/bin/env python3
"""Runs a test program against the IAX2 test server while tshark captures the traffic,
then has Wireshark's IAX2 dissector decode every datagram and fails on any malformed
frame or error-level expert note.

Usage: run_with_capture.py --workdir DIR [server options] -- command [args...]

The server runs on a free UDP port through tools/iax2_server/with_server.py. Without
tshark, or without the right to capture, the check is skipped with a note (the test
program still runs).
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
WITH_SERVER = os.path.join(ROOT, "tools", "iax2_server", "with_server.py")


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def start_capture(port, path):
    tshark = shutil.which("tshark")
    if not tshark:
        print("capture: tshark not found, decode check skipped")
        return None
    proc = subprocess.Popen([tshark, "-i", "lo", "-f", f"udp port {port}", "-w", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    # tshark names the interface once it captures.
    deadline = time.time() + 20
    while time.time() < deadline:
        line = proc.stderr.readline()
        if "Capturing on" in line:
            return proc
        if proc.poll() is not None:
            break
    proc.kill()
    print("capture: tshark could not capture on lo, decode check skipped")
    return None


def stop_capture(proc):
    time.sleep(0.5)  # let the last datagrams land
    proc.send_signal(signal.SIGINT)
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def check_capture(path, port):
    base = ["tshark", "-r", path, "-d", f"udp.port=={port},iax2"]
    frames = subprocess.run(base + ["-Y", "iax2", "-T", "fields", "-e", "frame.number"],
                            capture_output=True, text=True).stdout.split()
    bad = subprocess.run(base + ["-Y", "_ws.malformed || _ws.expert.severity >= error"],
                         capture_output=True, text=True).stdout.strip()
    print(f"capture: {len(frames)} IAX2 frames decoded")
    if not frames:
        print("capture: no IAX2 frame was captured")
        return False
    if bad:
        print("capture: frames the IAX2 dissector rejects:\n" + bad)
        return False
    return True


def main():
    argv = sys.argv[1:]
    if "--" not in argv or argv[:1] != ["--workdir"]:
        sys.exit(__doc__)
    workdir = argv[1]
    cut = argv.index("--")
    server_args, command = argv[2:cut], argv[cut + 1:]
    os.makedirs(workdir, exist_ok=True)
    port = free_udp_port()
    pcap = os.path.join(workdir, "iax2_e2e.pcapng")
    if os.path.exists(pcap):
        os.remove(pcap)
    capture = start_capture(port, pcap)
    try:
        rc = subprocess.call([sys.executable, WITH_SERVER, "--port", str(port),
                              "--log", os.path.join(workdir, "iax2_e2e_server.log"),
                              *server_args, "--", *command])
    finally:
        if capture:
            stop_capture(capture)
    if capture and not check_capture(pcap, port):
        return rc or 1
    return rc


if __name__ == "__main__":
    sys.exit(main())
