"""A tiny IAX2 client for the server's self-tests, and a helper that runs the server.

The client keeps one call leg at a time: its own sequence numbers, ACKs every
reliable frame it takes, VNAKs gaps, re-ACKs repeats and, when asked to,
retransmits its unacknowledged frames while it waits. Every datagram in either
direction is kept in `wire` so a test can hand the traffic to other tools.
"""

import hashlib
import os
import re
import socket
import subprocess
import sys
import time

import iax2_wire as w

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "iax2_server.py")
UNSEQUENCED = {w.CMD_ACK, w.CMD_INVAL, w.CMD_VNAK, w.CMD_TXCNT, w.CMD_TXACC}


class ServerProcess:
    """The server as a child process on free ports, with its log in a file."""

    def __init__(self, log_path, *options):
        self.log_path = log_path
        command = [sys.executable, SERVER, "--port", "0", "--control-port", "0",
                   "--log", log_path, "--exit-after", "300", *options]
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        match = re.match(r"READY udp=([\d.]+):(\d+) control=([\d.]+):(\d+)", line)
        if not match:
            self.proc.kill()
            raise RuntimeError(f"server did not start: {line!r}")
        self.addr = (match.group(1), int(match.group(2)))
        self.control_addr = (match.group(3), int(match.group(4)))
        self._control = None

    def command(self, line):
        if self._control is None:
            self._control = socket.create_connection(self.control_addr, timeout=5)
            self._reader = self._control.makefile("r", encoding="latin-1")
        self._control.sendall(line.encode("latin-1") + b"\n")
        return self._reader.readline().rstrip("\n")

    def status(self, call_id):
        reply = self.command(f"status {call_id}")
        if not reply.startswith("OK "):
            raise AssertionError(reply)
        return dict(item.split("=", 1) for item in reply[3:].split(" "))

    def wait_status(self, call_id, key, value, timeout=3.0):
        deadline = time.monotonic() + timeout
        while True:
            status = self.status(call_id)
            if status.get(key) == value or time.monotonic() > deadline:
                return status
            time.sleep(0.02)

    def log_lines(self):
        with open(self.log_path, encoding="utf-8") as log:
            return log.read().splitlines()

    def stop(self):
        try:
            if self.proc.poll() is None:
                self.command("quit")
                self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()
        finally:
            if self._control is not None:
                self._reader.close()
                self._control.close()
            self.proc.stdout.close()


class MiniClient:
    def __init__(self, server_addr, callno=0x123, retry_s=None):
        self.server = server_addr
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.addr = self.sock.getsockname()
        self.retry_s = retry_s  # None: never retransmit
        self.wire = []  # (direction, datagram): everything sent and received
        self.new_leg(callno)

    def close(self):
        self.sock.close()

    def new_leg(self, callno):
        self.callno = callno
        self.peer_callno = 0
        self.oseq = self.iseq = 0
        self.start = time.monotonic()
        self.last_ts = 0
        self.unacked = {}
        self.voice_fmt = None

    def ts(self):
        self.last_ts = max(int((time.monotonic() - self.start) * 1000), self.last_ts + 1)
        return self.last_ts

    def raw_send(self, datagram):
        self.wire.append(("out", datagram))
        self.sock.sendto(datagram, self.server)

    def send(self, ftype, subclass, payload=b"", reliable=True, ts=None, oseq=None):
        seq = self.oseq if oseq is None else oseq
        datagram = w.build_full(self.callno, self.peer_callno, ts or self.ts(), seq,
                                self.iseq, ftype, subclass, payload)
        if reliable:
            self.unacked[seq] = datagram
            self.oseq = (self.oseq + 1) & 0xFF
        self.raw_send(datagram)
        return datagram

    def send_iax(self, cmd, *ies, **kwargs):
        return self.send(w.IAX, cmd, b"".join(ies), **kwargs)

    def send_voice(self, fmt, payload, ts):
        self.last_ts = max(self.last_ts, ts)
        if fmt != self.voice_fmt:
            self.send(w.VOICE, fmt, payload, ts=ts)
            self.voice_fmt = fmt
        else:
            self.raw_send(w.build_mini(self.callno, ts, payload))

    def ack(self, frame):
        self.send_iax(w.CMD_ACK, ts=frame.ts, reliable=False, oseq=frame.iseq)

    def retransmit(self):
        for datagram in list(self.unacked.values()):
            self.raw_send(w.mark_retransmission(datagram))

    def recv(self, timeout):
        """The next new frame for this leg (mini frames included), or None at the deadline.

        ACKs, repeats and frames from beyond a gap are dealt with here and not returned.
        """
        deadline = time.monotonic() + timeout
        next_retry = time.monotonic() + (self.retry_s or 0)
        while True:
            now = time.monotonic()
            if now >= deadline:
                return None
            wait = deadline - now
            if self.retry_s:
                if now >= next_retry:
                    self.retransmit()
                    next_retry = now + self.retry_s
                wait = min(wait, max(0.001, next_retry - now))
            self.sock.settimeout(wait)
            try:
                data, _ = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            self.wire.append(("in", data))
            frame = w.parse_datagram(data)
            if not frame.full:
                return frame
            if frame.dcall and frame.dcall != self.callno:
                continue  # a late frame of an earlier leg
            if self.peer_callno == 0:
                self.peer_callno = frame.scall
            if self._take(frame):
                return frame

    def recv_raw(self, timeout):
        """The next datagram as it comes, with nothing acknowledged; None at the deadline."""
        self.sock.settimeout(max(0.001, timeout))
        try:
            data, _ = self.sock.recvfrom(65536)
        except socket.timeout:
            return None
        self.wire.append(("in", data))
        return w.parse_datagram(data)

    def _take(self, frame):
        for seq in list(self.unacked):
            if (seq - frame.iseq) & 0xFF >= 0x80:
                del self.unacked[seq]  # the peer's inbound number has passed it
        if frame.ftype == w.IAX and frame.subclass in UNSEQUENCED:
            if frame.subclass == w.CMD_VNAK:
                self.retransmit()
            return frame.subclass == w.CMD_INVAL
        ahead = (frame.oseq - self.iseq) & 0xFF
        if ahead >= 0x80:
            self.ack(frame)
            return False
        if ahead > 0:
            self.send_iax(w.CMD_VNAK, ts=frame.ts, reliable=False)
            return False
        self.iseq = (self.iseq + 1) & 0xFF
        self.ack(frame)
        return True

    def expect(self, what, timeout=2.0):
        """Frames until one matches `what` (a predicate, or (type, subclass)); fails with what came."""
        if isinstance(what, tuple):
            ftype, subclass = what
            what = lambda f: f.full and f.ftype == ftype and f.subclass == subclass
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            frame = self.recv(deadline - time.monotonic())
            if frame is None:
                break
            if what(frame):
                return frame
            seen.append(w.describe(frame))
        raise AssertionError("expected frame did not come; got: " + "; ".join(seen))

    def expect_iax(self, cmd, timeout=2.0):
        return self.expect((w.IAX, cmd), timeout)

    def quiet(self, timeout):
        """The frames that arrive within the time, none expected."""
        frames = []
        deadline = time.monotonic() + timeout
        while True:
            frame = self.recv(max(0.0, deadline - time.monotonic()))
            if frame is None:
                return frames
            frames.append(frame)

    # Exchanges.

    def register(self, account, pin, refresh=60, plaintext=False):
        """REGREQ, then the answer to REGAUTH: MD5 RESULT, or the PIN itself when plaintext is set."""
        self.send_iax(w.CMD_REGREQ, w.ie_str(w.IE_USERNAME, account), w.ie_u16(w.IE_REFRESH, refresh))
        regauth = self.expect_iax(w.CMD_REGAUTH)
        challenge = regauth.ie_str(w.IE_CHALLENGE)
        answer = (w.ie_str(w.IE_PASSWORD, pin) if plaintext
                  else w.ie_str(w.IE_MD5_RESULT, md5hex(challenge, pin)))
        self.send_iax(w.CMD_REGREQ, w.ie_str(w.IE_USERNAME, account),
                      w.ie_u16(w.IE_REFRESH, refresh), answer)
        return regauth, self.expect(lambda f: f.is_iax(w.CMD_REGACK) or f.is_iax(w.CMD_REGREJ))

    def call(self, account, pin, number, fmt=w.ULAW, capability=w.ULAW | w.ALAW):
        """NEW and the MD5 answer; returns AUTHREQ and the ACCEPT or REJECT that follows."""
        self.send_iax(w.CMD_NEW, w.ie_u16(w.IE_VERSION, 2), w.ie_str(w.IE_CALLING_NUMBER, "5550100"),
                      w.ie_u32(w.IE_FORMAT, fmt), w.ie_u32(w.IE_CAPABILITY, capability),
                      w.ie_str(w.IE_USERNAME, account), w.ie_str(w.IE_CALLED_NUMBER, number),
                      w.ie_str(w.IE_DNID, number))
        authreq = self.expect_iax(w.CMD_AUTHREQ)
        self.send_iax(w.CMD_AUTHREP, w.ie_str(w.IE_MD5_RESULT,
                                              md5hex(authreq.ie_str(w.IE_CHALLENGE), pin)))
        return authreq, self.expect(lambda f: f.is_iax(w.CMD_ACCEPT) or f.is_iax(w.CMD_REJECT))


def md5hex(challenge, pin):
    return hashlib.md5((challenge + pin).encode("latin-1")).hexdigest()


def write_pcap(path, wire, client_addr, server_addr):
    """The datagrams of `wire` as an IPv4 capture file, for decoders that read captures."""
    import socket as _socket
    import struct

    def checksum(header):
        total = sum(struct.unpack(f"!{len(header) // 2}H", header))
        while total >> 16:
            total = (total & 0xFFFF) + (total >> 16)
        return ~total & 0xFFFF

    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 228))  # raw IPv4
        for n, (direction, datagram) in enumerate(wire):
            src, dst = (client_addr, server_addr) if direction == "out" else (server_addr, client_addr)
            udp = struct.pack("!HHHH", src[1], dst[1], 8 + len(datagram), 0) + datagram
            ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), n & 0xFFFF, 0, 64, 17, 0,
                             _socket.inet_aton(src[0]), _socket.inet_aton(dst[0]))
            ip = ip[:10] + struct.pack("!H", checksum(ip)) + ip[12:]
            packet = ip + udp
            out.write(struct.pack("<IIII", n, 0, len(packet), len(packet)) + packet)
