"""The server's IAX2 transport: event loop, sessions, sequence numbers and reliable delivery.

What a standard IAX2 peer does for every call leg, whatever the call is for:
full frames carry outbound and inbound sequence numbers; every reliable frame
is kept until the peer's inbound number passes it and is retransmitted with a
doubling interval until then; frames from the past are acknowledged again,
frames from the future get a VNAK; a VNAK makes us resend what the peer lacks.
The application layer (iax2_server.py) gets the frames that passed these checks.
"""

import heapq
import itertools
import random
import select
import socket
import time

import iax2_wire as w
from faults import FaultPath

# Commands that do not take a sequence number of their own.
UNSEQUENCED = {w.CMD_ACK, w.CMD_INVAL, w.CMD_TXCNT, w.CMD_TXACC, w.CMD_VNAK}
# Commands that may open a session when they arrive with destination call number 0.
OPENING = {w.CMD_NEW, w.CMD_REGREQ, w.CMD_REGREL, w.CMD_POKE}


class Timer:
    __slots__ = ("when", "fn", "args", "cancelled")

    def __init__(self, when, fn, args):
        self.when, self.fn, self.args, self.cancelled = when, fn, args, False

    def cancel(self):
        self.cancelled = True


class Loop:
    """A single-threaded select loop with one-shot timers."""

    def __init__(self, clock=time.monotonic):
        self.clock = clock
        self._timers = []
        self._order = itertools.count()
        self._readers = {}
        self.running = True

    def call_later(self, delay, fn, *args):
        timer = Timer(self.clock() + max(0.0, delay), fn, args)
        heapq.heappush(self._timers, (timer.when, next(self._order), timer))
        return timer

    def add_reader(self, sock, fn):
        self._readers[sock] = fn

    def remove_reader(self, sock):
        self._readers.pop(sock, None)

    def run_due(self):
        while self._timers and self._timers[0][0] <= self.clock():
            _, _, timer = heapq.heappop(self._timers)
            if not timer.cancelled:
                timer.fn(*timer.args)

    def run(self):
        while self.running:
            self.run_due()
            if not self.running:
                break
            timeout = None
            if self._timers:
                timeout = max(0.0, self._timers[0][0] - self.clock())
            readable, _, _ = select.select(list(self._readers), [], [], timeout)
            for sock in readable:
                handler = self._readers.get(sock)
                if handler:
                    handler()


class Pending:
    """A reliable frame waiting for the peer's acknowledgement."""
    __slots__ = ("seq", "datagram", "retries", "interval", "timer")

    def __init__(self, seq, datagram, retries, interval):
        self.seq, self.datagram, self.retries, self.interval = seq, datagram, retries, interval
        self.timer = None


class Session:
    """One call leg or registration exchange with one peer."""

    def __init__(self, callno, addr, peer_callno, kind, now):
        self.callno = callno
        self.addr = addr
        self.peer_callno = peer_callno
        self.kind = kind  # "call", "reg" or "poke"
        self.start = now
        self.oseq = 0  # number of our next reliable frame
        self.iseq = 0  # number we expect from the peer next
        self.acked = 0  # our frames below this number are acknowledged
        self.pending = {}
        self.last_stamped = 0  # highest timestamp taken from our own clock
        self.last_full_ts = 0  # highest own timestamp in a full frame: decides mini frames
        self.last_rx_ts = 0  # highest timestamp of an in-order frame: mini frames take its top bits
        self.voice_out_fmt = None
        self.voice_in_fmt = None
        self.last_voice_ts = 0
        self.ended = False
        self.ping_timer = None
        self.rtt_ms = None
        self.app = None  # the call or registration this leg belongs to


def seq_diff(a, b):
    """a - b in sequence-number arithmetic: -128..127 across the 255 -> 0 wrap."""
    d = (a - b) & 0xFF
    return d - 256 if d >= 128 else d


class Transport:
    """UDP socket, sessions and reliable delivery; subclasses handle the accepted frames."""

    def __init__(self, loop, log, port=4569, host="127.0.0.1", seed=0, retry_s=1.0,
                 max_retries=4, linger_s=10.0, hold_s=0.1):
        self.loop = loop
        self.log = log
        self.retry_s = retry_s
        self.max_retries = max_retries
        self.linger_s = linger_s
        self.rng = random.Random(f"{seed}/server")
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((host, port))
        self.sock.setblocking(False)
        self.address = self.sock.getsockname()
        loop.add_reader(self.sock, self._on_readable)
        self.sessions = {}
        self._next_callno = self.rng.randrange(1, 32768)
        self.faults_in = FaultPath(random.Random(f"{seed}/in"), self._deliver_in,
                                   loop.call_later, hold_s)
        self.faults_out = FaultPath(random.Random(f"{seed}/out"), self._deliver_out,
                                    loop.call_later, hold_s)

    # Sessions.

    def create_session(self, addr, peer_callno, kind):
        callno = self._next_callno
        while callno in self.sessions:
            callno = callno % 32767 + 1
        self._next_callno = callno % 32767 + 1
        session = Session(callno, addr, peer_callno, kind, self.loop.clock())
        self.sessions[callno] = session
        return session

    def find_session(self, frame, addr):
        """The session a full frame belongs to: by our call number, else by the peer's."""
        if frame.dcall:
            session = self.sessions.get(frame.dcall)
            if session is None or session.addr != addr:
                return None
            if session.peer_callno == 0:
                session.peer_callno = frame.scall
            return session
        reopening = (frame.ftype == w.IAX and frame.subclass in OPENING
                     and frame.oseq == 0 and not frame.retx)
        for session in self.sessions.values():
            if session.peer_callno == frame.scall and session.addr == addr:
                # A peer that reuses a call number after its old leg ended starts afresh.
                if session.ended and reopening:
                    continue
                return session
        return None

    def find_mini_session(self, frame, addr):
        for session in self.sessions.values():
            if session.peer_callno == frame.scall and session.addr == addr and not session.ended:
                return session
        return None

    def end_session(self, session, cancel_pending=False):
        """Stops the leg; it still answers late retransmissions for the linger time."""
        if cancel_pending:
            self.cancel_pending(session)
        if session.ended:
            return
        session.ended = True
        if session.ping_timer:
            session.ping_timer.cancel()
            session.ping_timer = None
        self.loop.call_later(self.linger_s, self._reap, session)

    def _reap(self, session):
        if session.pending:
            self.loop.call_later(1.0, self._reap, session)
        elif self.sessions.get(session.callno) is session:
            del self.sessions[session.callno]

    def cancel_pending(self, session):
        for pending in session.pending.values():
            if pending.timer:
                pending.timer.cancel()
        session.pending.clear()

    # Timestamps.

    def elapsed_ms(self, session):
        return int((self.loop.clock() - session.start) * 1000)

    def stamp(self, session):
        """A timestamp for a non-voice frame: the call's clock, always moving forward."""
        ms = self.elapsed_ms(session)
        if ms <= session.last_stamped:
            ms = session.last_stamped + 3
        session.last_stamped = ms
        return ms

    # Sending.

    def send_full(self, session, ftype, subclass, payload=b"", ts=None, reliable=True,
                  own_clock=True, oseq=None):
        if ts is None:
            ts = self.stamp(session)
        if own_clock:
            session.last_full_ts = max(session.last_full_ts, ts)
        seq = session.oseq if oseq is None else oseq
        datagram = w.build_full(session.callno, session.peer_callno, ts, seq, session.iseq,
                                ftype, subclass, payload)
        if reliable:
            session.oseq = (session.oseq + 1) & 0xFF
            pending = Pending(seq, datagram, self.max_retries, self.retry_s)
            session.pending[seq] = pending
            pending.timer = self.loop.call_later(pending.interval, self._retry, session, pending)
        self.emit(datagram, session.addr)
        return ts

    def send_iax(self, session, cmd, ies=b"", **kwargs):
        return self.send_full(session, w.IAX, cmd, ies, **kwargs)

    def send_voice(self, session, fmt, payload, ts):
        """Voice with our own timestamp: a full frame when the format or the top 16 bits change."""
        if fmt != session.voice_out_fmt or (ts >> 16) != (session.last_full_ts >> 16):
            self.send_full(session, w.VOICE, fmt, payload, ts=ts)
            session.voice_out_fmt = fmt
        else:
            self.emit(w.build_mini(session.callno, ts, payload), session.addr, fmt)
        session.last_voice_ts = ts

    def send_ack(self, session, frame):
        self.send_iax(session, w.CMD_ACK, ts=frame.ts, reliable=False, own_clock=False,
                      oseq=frame.iseq)

    def send_vnak(self, session, frame):
        self.send_iax(session, w.CMD_VNAK, ts=frame.ts, reliable=False, own_clock=False)

    def send_inval(self, frame, addr):
        """The answer to a frame for a call number we do not have."""
        datagram = w.build_full(frame.dcall, frame.scall, frame.ts, frame.iseq,
                                (frame.oseq + 1) & 0xFF, w.IAX, w.CMD_INVAL)
        self.emit(datagram, addr)

    def emit(self, datagram, addr, voice_fmt=None):
        self.faults_out.push((datagram, addr, voice_fmt))

    def _deliver_out(self, item, fault):
        datagram, addr, voice_fmt = item
        self._log_frame("TX", addr, w.parse_datagram(datagram), fault, voice_fmt)
        if fault != "drop":
            try:
                self.sock.sendto(datagram, addr)
            except OSError as exc:
                self.log.event(f"ERR send to={addr[0]}:{addr[1]} err={w.escape_text(str(exc).encode())}")

    # Retransmission.

    def _retry(self, session, pending):
        if session.pending.get(pending.seq) is not pending:
            return
        if pending.retries == 0:
            del session.pending[pending.seq]
            self.log.event(f"GIVEUP call={session.callno} oseq={pending.seq}")
            self.cancel_pending(session)
            self.on_give_up(session)
            return
        pending.retries -= 1
        self.emit(w.mark_retransmission(pending.datagram), session.addr)
        pending.interval *= 2
        pending.timer = self.loop.call_later(pending.interval, self._retry, session, pending)

    def _acknowledge(self, session, iseq):
        """Our frames before the peer's inbound number are delivered.

        A number outside the window of frames in flight changes nothing.
        """
        window = (session.oseq - session.acked) & 0xFF
        count = (iseq - session.acked) & 0xFF
        if count > window:
            return
        for k in range(count):
            pending = session.pending.pop((session.acked + k) & 0xFF, None)
            if pending and pending.timer:
                pending.timer.cancel()
        session.acked = iseq

    def _resend_from(self, session, iseq):
        """VNAK: everything from the peer's inbound number on goes again, in order."""
        count = (session.oseq - iseq) & 0xFF
        for k in range(count):
            pending = session.pending.get((iseq + k) & 0xFF)
            if pending:
                self.emit(w.mark_retransmission(pending.datagram), session.addr)

    # Receiving.

    def _on_readable(self):
        while True:
            try:
                data, addr = self.sock.recvfrom(65536)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return  # an ICMP error from an earlier send; the next readable event reads on
            self.faults_in.push((data, addr))

    def _deliver_in(self, item, fault):
        data, addr = item
        try:
            frame = w.parse_datagram(data)
        except w.WireError as exc:
            suffix = f" fault={fault}" if fault else ""
            self.log.line(f"RX {addr[0]}:{addr[1]} len={len(data)} "
                          f"err={w.escape_text(str(exc).encode())}{suffix}")
            return
        if frame.full:
            session = self.find_session(frame, addr)
            self._log_frame("RX", addr, frame, fault)
        else:
            session = self.find_mini_session(frame, addr)
            self._log_frame("RX", addr, frame, fault, session.voice_in_fmt if session else None)
        if fault == "drop":
            return
        if not frame.full:
            self._handle_mini(session, frame)
        elif session is None:
            self._handle_stranger(frame, addr)
        else:
            self._handle_full(session, frame)

    def _handle_stranger(self, frame, addr):
        unanswerable = frame.ftype == w.IAX and frame.subclass in (w.CMD_ACK, w.CMD_INVAL, w.CMD_VNAK)
        if frame.dcall:
            if not unanswerable:
                self.send_inval(frame, addr)
            return
        if frame.ftype == w.IAX and frame.subclass in OPENING and not frame.ie_error:
            session = self.on_opening(frame, addr)
            if session is not None:
                self._handle_full(session, frame)

    def _handle_full(self, session, frame):
        if frame.ftype == w.IAX and frame.ie_error:
            return  # nothing in it can be trusted; the peer will retransmit
        if not frame.is_iax(w.CMD_INVAL):
            self._acknowledge(session, frame.iseq)
        unsequenced = frame.ftype == w.IAX and frame.subclass in UNSEQUENCED
        if not unsequenced:
            ahead = seq_diff(frame.oseq, session.iseq)
            if ahead < 0:
                self.send_ack(session, frame)  # seen before: our ACK went missing
                return
            if ahead > 0:
                self.send_vnak(session, frame)  # a gap: ask for what is missing
                return
            session.iseq = (session.iseq + 1) & 0xFF
            session.last_rx_ts = max(session.last_rx_ts, frame.ts)
        if frame.ftype == w.IAX:
            if frame.subclass == w.CMD_ACK:
                return
            if frame.subclass == w.CMD_VNAK:
                self._resend_from(session, frame.iseq)
                return
            if frame.subclass not in (w.CMD_INVAL, w.CMD_POKE) and not unsequenced:
                self.send_ack(session, frame)
        else:
            self.send_ack(session, frame)
        if frame.ftype == w.VOICE:
            session.voice_in_fmt = frame.subclass
            self.on_voice(session, frame.subclass, frame.payload, frame.ts)
        else:
            self.on_frame(session, frame)

    def _handle_mini(self, session, frame):
        if session is None or not session.voice_in_fmt:
            return
        ts = (session.last_rx_ts & 0xFFFF0000) | frame.ts
        self.on_voice(session, session.voice_in_fmt, frame.payload, ts)

    # Pings.

    def start_pinger(self, session, interval_s):
        if interval_s > 0:
            session.ping_timer = self.loop.call_later(interval_s, self._ping, session, interval_s)

    def _ping(self, session, interval_s):
        if session.ended:
            return
        self.send_iax(session, w.CMD_PING)
        session.ping_timer = self.loop.call_later(interval_s, self._ping, session, interval_s)

    # Logging.

    def _log_frame(self, direction, addr, frame, fault, voice_fmt=None):
        suffix = f" fault={fault}" if fault else ""
        self.log.line(f"{direction} {addr[0]}:{addr[1]} {w.describe(frame, voice_fmt)}{suffix}")

    # Hooks for the application layer.

    def on_opening(self, frame, addr):
        """A NEW, REGREQ, REGREL or POKE from an unknown peer: the new session, or None to ignore it."""
        return None

    def on_frame(self, session, frame):
        """A full non-voice frame that passed the sequence checks (ACK and VNAK are handled here)."""

    def on_voice(self, session, fmt, payload, ts):
        """Received voice, full or mini, with its timestamp (a mini frame's is reconstructed)."""

    def on_give_up(self, session):
        """A reliable frame of the session ran out of retransmissions."""
