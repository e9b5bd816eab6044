#!/usr/bin/env python3
"""An IAX2 test server on 127.0.0.1: registration, calls to fixed numbers, calls to clients.

Usage:
  python3 tools/iax2_server/iax2_server.py --port N --account 1001:1234 [--account ...] [options]

On start it prints one line to standard output (and the log):
  READY udp=127.0.0.1:<port> control=127.0.0.1:<port>|none seed=<n>
so --port 0 and --control-port 0 (a free port each) can be used by tests.

Registration: REGREQ -> REGAUTH (AUTHMETHODS = --auth-methods, CHALLENGE, USERNAME)
-> REGREQ with MD5 RESULT = md5hex(challenge + pin) -> REGACK (USERNAME, REFRESH,
APPARENT ADDRESS, DATE TIME). A PASSWORD answer counts only when --auth-methods
offers plain text (1); an MD5 RESULT only when it offers MD5 (2, the default).
A wrong PIN gets REGREJ (CAUSE "Registration Refused", CAUSECODE 29); an unknown
account gets a challenge too and then the same REGREJ, so accounts cannot be probed.
A --silent-account gets no answer at all, not even an ACK.

Calls to the server: NEW (USERNAME = account, CALLED NUMBER) -> AUTHREQ -> AUTHREP
with MD5 RESULT -> by number:
  600  echo: ACCEPT, RINGING, ANSWER; every voice frame goes back in its format
  601  tone: ACCEPT, RINGING, ANSWER; a steady 1 kHz tone, 20 ms frames of 160
       samples, in mu-law or A-law (other formats: no voice is sent)
  602  reject: REJECT (CAUSE "Call rejected", CAUSECODE 21)
  603  ring, no answer: ACCEPT, RINGING, then nothing until the caller hangs up
  604  answer, then hang up: like 600, HANGUP after --hangup-after seconds
  605  busy: ACCEPT, CONTROL BUSY, HANGUP ("User busy", 17) after --busy-hangup-after
  606  congestion: ACCEPT, CONTROL CONGESTION, HANGUP ("Circuit/channel congestion", 34)
  other numbers: REJECT ("No such context/extension", 1)
A wrong PIN or an unknown account: REJECT ("No authority found", 50). No common
format: REJECT ("Unable to negotiate codec", 58). The format is the caller's FORMAT
when --formats allows it, else the first of --formats within its CAPABILITY.

Reliable delivery: every accepted full frame except ACK, VNAK, INVAL, POKE, TXCNT and
TXACC is ACKed; a repeated frame is ACKed again and not acted on twice; a frame from
beyond a gap gets a VNAK; a VNAK resends every unacknowledged frame from its inbound
number on. Reliable frames are retransmitted after --retry-ms, doubling each time,
--max-retries times; then the leg is given up. PING gets PONG, LAGRQ gets LAGRP (both
echo the timestamp); during calls the server sends its own PING every --ping-interval.
PONG carries the reception-report elements with their standard ids (46 to 51). POKE
gets PONG and leaves no call behind; an unknown IAX command gets UNSUPPORTED; an IAX
frame whose element run cannot be read is dropped unacknowledged. Ended legs still
ACK late retransmissions for --linger seconds; a frame for an unknown call number
gets INVAL.

Log (standard output, or --log FILE; one line per event, flushed):
  RX|TX <ip>:<port> scall=N dcall=N ts=N oseq=N iseq=N type=T sub=S retx=0|1 ies=K=V,... t=SEC
  RX|TX <ip>:<port> scall=N dcall=N ts=N oseq=N iseq=N type=T sub=S retx=0|1 len=N t=SEC
  RX|TX <ip>:<port> scall=N ts=N type=VOICE sub=FMT len=N mini t=SEC
  RX <ip>:<port> len=N err=REASON t=SEC                        (unreadable datagram)
Full frames show the IAX element run (ies=) for type IAX, the payload length (len=)
otherwise. Element names are those of the IAX2 element table with "_" for blanks
(CALLED_NUMBER, MD5_RESULT, ...), IE<id>=<hex> for ids outside it; texts escape
blank, comma, "=", "%" and control characters as %XX; numbers are decimal;
APPARENT_ADDRESS is <ip>:<port>; PASSWORD and MD5 RESULT show only their length
([len=N]); an unreadable element run shows as "len=N ies=!malformed". A TX frame that is a
retransmission has retx=1. Fault injection adds fault=drop (logged, not sent or not
handled), fault=dup (the extra copy) or fault=late (a held-back datagram now delivered).
Other lines:
  READY udp=... control=... seed=N
  EV reg account=A result=accepted|released addr=<ip>:<port> refresh=N | result=rejected
  EV call=N dir=in|out number=X state=S      (every change of a call's state)
  EV pong call=N rtt=MS | EV ignored account=A | EV tone call=N format=F result=unsupported
  GIVEUP call=N oseq=N                       (retransmissions exhausted)
  ERR send to=<ip>:<port> err=TEXT
  CTL <command> -> <reply>

Control port (--control-port; TCP on 127.0.0.1, one command per line, one reply line
"OK ..." or "ERR ..."):
  call <account> [calling-number] [echo|tone|silent] [calling-name-hex]   NEW to the
        account's registered address; reply "OK <call id>". Media once answered: echo
        (default), tone, silent. A name in hex bytes goes as CALLING NAME.
  text <call id> <hex>  a TEXT frame on a live call holding the bytes given in hex (so it
        can carry CR, LF and blanks); reply "OK"
  hangup [call id]      HANGUP ("Normal Clearing", 16) for that call, or every live call
  status                "OK registered=<acct>@<ip>:<port>,... calls=<id>:<in|out>:<number>:<state>,..."
  status <call id>      "OK id= dir= account= number= state= format= events=A,B,... cause=
                        ended_by=peer|server|timeout| rx_voice=N tx_voice=N rtt=MS"
  faults <in|out|both> <drop> <dup> <reorder>   change the fault shares while running
  quit                  "OK bye", then the server stops
Call states: calling, auth, accepted, ringing, answered, busy, congestion, rejected,
hungup, timeout. events= lists what the peer sent: NEW, AUTHREP, ACCEPT, AUTHREQ,
RINGING, ANSWER, BUSY, CONGESTION, REJECT, HANGUP, INVAL, DTMF:<digit>, TEXT.
"""

import argparse
import hashlib
import hmac
import random
import socket
import sys
import time

import iax2_wire as w
from g711 import tone_frame
from iax2_transport import Loop, Transport

ECHO, TONE, REJECT, RING_NO_ANSWER, ANSWER_HANGUP, BUSY, CONGESTION = (
    "600", "601", "602", "603", "604", "605", "606")
DEFAULT_FORMATS = "ulaw,alaw,gsm,g729a,speex,ilbc,slinear,g726,adpcm,lpc10,g723_1"

CAUSE_NORMAL = ("Normal Clearing", 16)
CAUSE_BUSY = ("User busy", 17)
CAUSE_CONGESTION = ("Circuit/channel congestion", 34)
CAUSE_REJECTED = ("Call rejected", 21)
CAUSE_NO_NUMBER = ("No such context/extension", 1)
CAUSE_NO_AUTH = ("No authority found", 50)
CAUSE_NO_CODEC = ("Unable to negotiate codec", 58)
CAUSE_VERSION = ("Unsupported protocol version", 111)
CAUSE_REG_REFUSED = ("Registration Refused", 29)

# What echoed voice lasts, for its timestamps: samples per byte, or (bytes, samples) per
# codec frame; formats missing here count as 20 ms a datagram.
SAMPLES_PER_BYTE = {w.ULAW: 1, w.ALAW: 1, w.SLINEAR: 0.5, w.G726: 2, w.ADPCM: 2}
FIXED_FRAMES = {w.GSM: (33, 160), w.G729A: (10, 80), w.ILBC: (50, 240), w.LPC10: (7, 180),
                w.G723_1: (24, 240)}


class Log:
    """One line per frame or event, flushed, each ending with the seconds since start."""

    def __init__(self, stream, clock):
        self.stream = stream
        self.clock = clock
        self.t0 = clock()

    def line(self, text):
        self.stream.write(f"{text} t={self.clock() - self.t0:.3f}\n")
        self.stream.flush()

    event = line


class Call:
    def __init__(self, session, direction, account, number):
        self.session = session
        self.direction = direction
        self.account = account
        self.number = number
        self.state = "calling" if direction == "out" else "auth"
        self.format = None
        self.caller_format = 0
        self.caller_capability = 0
        self.calling_number = ""
        self.challenge = None
        self.media = None
        self.events = []
        self.cause = ""
        self.ended_by = ""
        self.rx_voice = 0
        self.tx_voice = 0
        self.timers = []

    @property
    def live(self):
        return self.state not in ("rejected", "hungup", "timeout")


class Registration:
    def __init__(self, account):
        self.account = account
        self.challenge = None


def md5_response(challenge, secret):
    return hashlib.md5(challenge.encode("latin-1") + secret.encode("latin-1")).hexdigest()


def parse_formats(text):
    formats = []
    for name in text.split(","):
        name = name.strip().upper()
        if not name:
            continue
        if name.isdigit():
            formats.append(int(name))
        elif name in w.FORMAT_BY_NAME:
            formats.append(w.FORMAT_BY_NAME[name])
        else:
            raise argparse.ArgumentTypeError(f"unknown format {name!r}")
    return formats


def voice_duration_ms(fmt, payload_len):
    if fmt in SAMPLES_PER_BYTE:
        return max(1, int(payload_len * SAMPLES_PER_BYTE[fmt]) // 8)
    if fmt in FIXED_FRAMES:
        size, samples = FIXED_FRAMES[fmt]
        return max(1, payload_len // size * samples // 8)
    return 20


class Server(Transport):
    def __init__(self, loop, log, args):
        seed = args.seed if args.seed is not None else random.randrange(1 << 32)
        super().__init__(loop, log, port=args.port, seed=seed,
                         retry_s=args.retry_ms / 1000.0, max_retries=args.max_retries,
                         linger_s=args.linger, hold_s=args.reorder_hold_ms / 1000.0)
        self.seed = seed
        self.args = args
        self.accounts = dict(args.account)
        self.silent = set(args.silent_account)
        self.formats = args.formats
        self.capability = 0
        for fmt in self.formats:
            self.capability |= fmt
        self.registrations = {}  # account -> (addr, expiry on the loop clock)
        self.calls = {}  # call id (our call number) -> Call
        for direction in ("in", "out"):
            path = self.faults_in if direction == "in" else self.faults_out
            path.configure(getattr(args, f"drop_{direction}"), getattr(args, f"dup_{direction}"),
                           getattr(args, f"reorder_{direction}"))

    def challenge(self):
        return str(self.rng.randrange(100000000, 1000000000))

    def verify(self, account, challenge, frame):
        """The AUTHREP or REGREQ answer is right for the account's PIN and the methods we offered."""
        pin = self.accounts.get(account)
        if pin is None or challenge is None:
            return False
        md5 = frame.ie(w.IE_MD5_RESULT)
        if md5 is not None and self.args.auth_methods & w.AUTH_MD5:
            return hmac.compare_digest(md5.lower(), md5_response(challenge, pin).encode())
        password = frame.ie(w.IE_PASSWORD)
        if password is not None and self.args.auth_methods & w.AUTH_PLAINTEXT:
            return hmac.compare_digest(password, pin.encode("latin-1"))
        return False

    def auth_ies(self, account, challenge):
        return (w.ie_u16(w.IE_AUTHMETHODS, self.args.auth_methods) +
                w.ie_str(w.IE_CHALLENGE, challenge) + w.ie_str(w.IE_USERNAME, account))

    # Sessions opened by the peer.

    def on_opening(self, frame, addr):
        account = frame.ie_str(w.IE_USERNAME)
        if account in self.silent:
            self.log.event(f"EV ignored account={w.escape_text(account.encode('latin-1'))}")
            return None
        kind = {w.CMD_NEW: "call", w.CMD_POKE: "poke"}.get(frame.subclass, "reg")
        return self.create_session(addr, frame.scall, kind)

    def on_frame(self, session, frame):
        if frame.ftype == w.IAX:
            if frame.subclass == w.CMD_PING:
                self.send_iax(session, w.CMD_PONG, self.reception_report(session),
                              ts=frame.ts, own_clock=False)
                return
            if frame.subclass == w.CMD_POKE:
                self.send_iax(session, w.CMD_PONG, ts=frame.ts, own_clock=False)
                self.end_session(session)
                return
            if frame.subclass == w.CMD_LAGRQ:
                self.send_iax(session, w.CMD_LAGRP, ts=frame.ts, own_clock=False)
                return
            if frame.subclass == w.CMD_PONG:
                session.rtt_ms = max(0, self.elapsed_ms(session) - frame.ts)
                self.log.event(f"EV pong call={session.callno} rtt={session.rtt_ms}")
                return
            if frame.subclass not in w.IAX_NAMES:
                self.send_iax(session, w.CMD_UNSUPPORTED,
                              w.ie_u8(w.IE_IAX_UNKNOWN, frame.subclass))
                return
        if session.kind == "reg":
            self.on_registration(session, frame)
        elif session.kind == "call":
            call = session.app
            if call is None:
                if frame.is_iax(w.CMD_NEW):
                    self.on_new(session, frame)
            elif call.direction == "in":
                self.on_incoming_call_frame(call, frame)
            else:
                self.on_outgoing_call_frame(call, frame)

    def reception_report(self, session):
        received = session.iseq
        return (w.ie_u32(w.IE_RR_JITTER, 0) + w.ie_u32(w.IE_RR_LOSS, 0) +
                w.ie_u32(w.IE_RR_PKTS, received) + w.ie_u16(w.IE_RR_DELAY, 0) +
                w.ie_u32(w.IE_RR_DROPPED, 0) + w.ie_u32(w.IE_RR_OOO, 0))

    # Registration.

    def on_registration(self, session, frame):
        if not (frame.is_iax(w.CMD_REGREQ) or frame.is_iax(w.CMD_REGREL)) or session.ended:
            return
        account = frame.ie_str(w.IE_USERNAME) or ""
        if session.app is None:
            session.app = Registration(account)
        reg = session.app
        answered = frame.ie(w.IE_MD5_RESULT) is not None or frame.ie(w.IE_PASSWORD) is not None
        if not answered:
            if reg.challenge is None:
                reg.challenge = self.challenge()
            self.send_iax(session, w.CMD_REGAUTH, self.auth_ies(account, reg.challenge))
            return
        text = w.escape_text(account.encode("latin-1"))
        if account != reg.account or not self.verify(account, reg.challenge, frame):
            cause, code = CAUSE_REG_REFUSED
            self.send_iax(session, w.CMD_REGREJ,
                          w.ie_str(w.IE_CAUSE, cause) + w.ie_u8(w.IE_CAUSECODE, code))
            self.log.event(f"EV reg account={text} result=rejected")
            self.end_session(session)
            return
        host, port = session.addr
        if frame.is_iax(w.CMD_REGREL):
            self.registrations.pop(account, None)
            refresh = 0
        else:
            refresh = self.args.refresh or frame.ie_int(w.IE_REFRESH) or 60
            self.registrations[account] = (session.addr, self.loop.clock() + refresh)
        self.send_iax(session, w.CMD_REGACK,
                      w.ie_str(w.IE_USERNAME, account) + w.ie_u16(w.IE_REFRESH, refresh) +
                      w.ie_addr(w.IE_APPARENT_ADDR, host, port) +
                      w.ie_u32(w.IE_DATETIME, w.datetime_value(time.localtime())))
        result = "released" if refresh == 0 else "accepted"
        self.log.event(f"EV reg account={text} result={result} addr={host}:{port} refresh={refresh}")
        self.end_session(session)

    # Calls from a client.

    def on_new(self, session, frame):
        account = frame.ie_str(w.IE_USERNAME) or ""
        call = Call(session, "in", account, frame.ie_str(w.IE_CALLED_NUMBER) or "")
        call.caller_format = frame.ie_int(w.IE_FORMAT, 0)
        call.caller_capability = frame.ie_int(w.IE_CAPABILITY, 0)
        call.calling_number = frame.ie_str(w.IE_CALLING_NUMBER) or ""
        call.events.append("NEW")
        session.app = call
        self.calls[session.callno] = call
        self.start_pinger(session, self.args.ping_interval)
        version = frame.ie_int(w.IE_VERSION)
        if version is not None and version != 2:
            self.reject(call, CAUSE_VERSION)
            return
        call.challenge = self.challenge()
        self.send_iax(session, w.CMD_AUTHREQ, self.auth_ies(account, call.challenge))
        self.set_state(call, "auth")

    def choose_format(self, preferred, capability):
        offered = capability | preferred
        if preferred in self.formats:
            return preferred
        return next((fmt for fmt in self.formats if fmt & offered), None)

    def on_incoming_call_frame(self, call, frame):
        self.record(call, frame)
        ending = self.ending_state(frame)
        if ending and call.live:
            self.peer_ended(call, frame, ending)
        elif frame.is_iax(w.CMD_AUTHREP) and call.state == "auth":
            self.on_authrep(call, frame)

    def on_authrep(self, call, frame):
        if not self.verify(call.account, call.challenge, frame):
            self.reject(call, CAUSE_NO_AUTH)
            return
        call.format = self.choose_format(call.caller_format, call.caller_capability)
        if call.format is None:
            self.reject(call, CAUSE_NO_CODEC)
            return
        number = call.number
        if number == REJECT:
            self.reject(call, CAUSE_REJECTED)
            return
        if number not in (ECHO, TONE, RING_NO_ANSWER, ANSWER_HANGUP, BUSY, CONGESTION):
            self.reject(call, CAUSE_NO_NUMBER)
            return
        self.send_iax(call.session, w.CMD_ACCEPT, w.ie_u32(w.IE_FORMAT, call.format))
        self.set_state(call, "accepted")
        if number in (BUSY, CONGESTION):
            busy = number == BUSY
            self.send_full(call.session, w.CONTROL, w.CTRL_BUSY if busy else w.CTRL_CONGESTION)
            self.set_state(call, "busy" if busy else "congestion")
            self.later(call, self.args.busy_hangup_after, self.server_hangup, call,
                       CAUSE_BUSY if busy else CAUSE_CONGESTION)
            return
        self.send_full(call.session, w.CONTROL, w.CTRL_RINGING)
        self.set_state(call, "ringing")
        if number == RING_NO_ANSWER:
            return
        media = TONE if number == TONE else ECHO
        self.later(call, self.args.answer_after, self.answer, call,
                   "tone" if media == TONE else "echo")
        if number == ANSWER_HANGUP:
            self.later(call, self.args.answer_after + self.args.hangup_after,
                       self.server_hangup, call, CAUSE_NORMAL)

    def answer(self, call, media):
        if not call.live:
            return
        self.send_full(call.session, w.CONTROL, w.CTRL_ANSWER)
        self.set_state(call, "answered")
        self.start_media(call, media)

    # Calls to a client.

    def place_call(self, account, calling_number, media, calling_name=None):
        entry = self.registrations.get(account)
        if entry is None or entry[1] < self.loop.clock():
            return None
        # Built first: a name too long for an element leaves no half-made call behind.
        name = b"" if calling_name is None else w.ie_raw(w.IE_CALLING_NAME, calling_name)
        session = self.create_session(entry[0], 0, "call")
        call = Call(session, "out", account, account)
        call.calling_number = calling_number
        call.media = media
        session.app = call
        self.calls[session.callno] = call
        preferred = self.formats[0] if self.formats else 0
        self.send_iax(session, w.CMD_NEW,
                      w.ie_u16(w.IE_VERSION, 2) + w.ie_str(w.IE_CALLED_NUMBER, account) +
                      w.ie_str(w.IE_CALLING_NUMBER, calling_number) + name +
                      w.ie_u32(w.IE_CAPABILITY, self.capability) +
                      w.ie_u32(w.IE_FORMAT, preferred) + w.ie_str(w.IE_USERNAME, account))
        self.start_pinger(session, self.args.ping_interval)
        self.set_state(call, "calling")
        return session.callno

    def on_outgoing_call_frame(self, call, frame):
        self.record(call, frame)
        if not call.live:
            return
        session = call.session
        ending = self.ending_state(frame)
        if ending:
            self.peer_ended(call, frame, ending)
        elif frame.is_iax(w.CMD_ACCEPT):
            call.format = frame.ie_int(w.IE_FORMAT, 0)
            if call.format not in self.formats:
                self.reject(call, CAUSE_NO_CODEC)
                return
            self.set_state(call, "accepted")
        elif frame.is_iax(w.CMD_AUTHREQ):
            self.send_iax(session, w.CMD_AUTHREP, self.auth_answer(call.account, frame))
        elif frame.ftype == w.CONTROL and frame.subclass == w.CTRL_RINGING:
            self.set_state(call, "ringing")
        elif frame.ftype == w.CONTROL and frame.subclass == w.CTRL_ANSWER:
            self.set_state(call, "answered")
            self.start_media(call, call.media)
        elif frame.ftype == w.CONTROL and frame.subclass in (w.CTRL_BUSY, w.CTRL_CONGESTION):
            self.set_state(call, "busy" if frame.subclass == w.CTRL_BUSY else "congestion")

    def auth_answer(self, account, frame):
        pin = self.accounts.get(account, "")
        challenge = frame.ie_str(w.IE_CHALLENGE)
        methods = frame.ie_int(w.IE_AUTHMETHODS, 0)
        if methods & w.AUTH_MD5 and challenge is not None:
            return w.ie_str(w.IE_MD5_RESULT, md5_response(challenge, pin))
        return w.ie_str(w.IE_PASSWORD, pin)

    # Call endings.

    @staticmethod
    def ending_state(frame):
        """The state a frame from the peer ends the call in, or None."""
        if frame.is_iax(w.CMD_REJECT):
            return "rejected"
        if (frame.is_iax(w.CMD_HANGUP) or frame.is_iax(w.CMD_INVAL) or
                (frame.ftype == w.CONTROL and frame.subclass == w.CTRL_HANGUP)):
            return "hungup"
        return None

    def peer_ended(self, call, frame, state):
        call.cause = frame.ie_str(w.IE_CAUSE) or ""
        call.ended_by = "peer"
        self.finish(call, state, cancel_pending=True)

    def reject(self, call, cause):
        self.finish(call, "rejected", ended_by="server")
        call.cause = cause[0]
        self.send_iax(call.session, w.CMD_REJECT,
                      w.ie_str(w.IE_CAUSE, cause[0]) + w.ie_u8(w.IE_CAUSECODE, cause[1]))

    def server_hangup(self, call, cause):
        if not call.live:
            return
        self.finish(call, "hungup", ended_by="server")
        call.cause = cause[0]
        self.send_iax(call.session, w.CMD_HANGUP,
                      w.ie_str(w.IE_CAUSE, cause[0]) + w.ie_u8(w.IE_CAUSECODE, cause[1]))

    def finish(self, call, state, ended_by="", cancel_pending=False):
        for timer in call.timers:
            timer.cancel()
        call.timers.clear()
        if ended_by:
            call.ended_by = ended_by
        # Our own pings and voice no longer matter once the call is over.
        self.end_session(call.session, cancel_pending=True)
        self.set_state(call, state)

    def on_give_up(self, session):
        call = session.app if isinstance(session.app, Call) else None
        if call is not None and call.live:
            call.ended_by = "timeout"
            self.finish(call, "timeout")
        else:
            self.end_session(session)

    # Media.

    def start_media(self, call, media):
        call.media = media
        if media == "tone":
            payload = tone_frame(call.format)
            if payload is None:
                self.log.event(f"EV tone call={call.session.callno} "
                               f"format={w.format_name(call.format)} result=unsupported")
                return
            start = self.loop.clock()
            first_ts = (self.elapsed_ms(call.session) // 20 + 1) * 20
            self.tone_tick(call, payload, start, first_ts, 0)

    def tone_tick(self, call, payload, start, first_ts, n):
        if not call.live:
            return
        self.send_voice(call.session, call.format, payload, first_ts + 20 * n)
        call.tx_voice += 1
        delay = start + 0.02 * (n + 1) - self.loop.clock()
        # Not kept in call.timers: the tick stops by itself once the call is over.
        self.loop.call_later(delay, self.tone_tick, call, payload, start, first_ts, n + 1)

    def on_voice(self, session, fmt, payload, ts):
        call = session.app if isinstance(session.app, Call) else None
        if call is None or not call.live:
            return
        call.rx_voice += 1
        if call.state != "answered" or call.media != "echo":
            return
        duration = voice_duration_ms(fmt, len(payload))
        echo_ts = max(self.elapsed_ms(session), session.last_voice_ts + duration)
        self.send_voice(session, fmt, payload, echo_ts)
        call.tx_voice += 1

    # Helpers.

    def later(self, call, delay, fn, *args):
        timer = self.loop.call_later(delay, fn, *args)
        call.timers.append(timer)
        return timer

    def record(self, call, frame):
        if frame.ftype == w.IAX and frame.subclass not in (w.CMD_PING, w.CMD_PONG, w.CMD_LAGRQ,
                                                           w.CMD_LAGRP, w.CMD_ACK, w.CMD_VNAK):
            call.events.append(w.IAX_NAMES.get(frame.subclass, str(frame.subclass)))
        elif frame.ftype == w.CONTROL:
            call.events.append(w.CONTROL_NAMES.get(frame.subclass, str(frame.subclass)))
        elif frame.ftype == w.DTMF:
            call.events.append("DTMF:" + w.subclass_name(w.DTMF, frame.subclass))
        elif frame.ftype == w.TEXT:
            call.events.append("TEXT")

    def set_state(self, call, state):
        call.state = state
        self.log.event(f"EV call={call.session.callno} dir={call.direction} "
                       f"number={w.escape_text(call.number.encode('latin-1'))} state={state}")

    # Control commands.

    def command(self, line):
        words = line.split()
        if not words:
            return "ERR empty"
        name, rest = words[0].lower(), words[1:]
        handler = getattr(self, f"cmd_{name}", None)
        if handler is None:
            return f"ERR unknown-command {w.escape_text(name.encode())}"
        try:
            return handler(*rest)
        except (TypeError, ValueError) as exc:
            return f"ERR bad-arguments {w.escape_text(str(exc).encode())}"

    def cmd_call(self, account, calling_number="100", media="echo", calling_name_hex=None):
        if media not in ("echo", "tone", "silent"):
            raise ValueError(f"media {media} is not echo, tone or silent")
        name = None if calling_name_hex is None else bytes.fromhex(calling_name_hex)
        callno = self.place_call(account, calling_number, media, name)
        if callno is None:
            return f"ERR not-registered {w.escape_text(account.encode('latin-1'))}"
        return f"OK {callno}"

    def cmd_text(self, call_id, text_hex):
        text = bytes.fromhex(text_hex)
        call = self.calls.get(int(call_id))
        if call is None or not call.live:
            return "ERR no-such-call"
        self.send_full(call.session, w.TEXT, 0, text)
        return "OK"

    def cmd_hangup(self, call_id=None):
        if call_id is None:
            calls = [c for c in self.calls.values() if c.live]
        else:
            call = self.calls.get(int(call_id))
            if call is None:
                return "ERR no-such-call"
            calls = [call] if call.live else []
        for call in calls:
            self.server_hangup(call, CAUSE_NORMAL)
        return f"OK {len(calls)}"

    def cmd_status(self, call_id=None):
        esc = lambda text: w.escape_text(text.encode("latin-1"))
        if call_id is None:
            now = self.loop.clock()
            regs = ",".join(f"{esc(account)}@{addr[0]}:{addr[1]}"
                            for account, (addr, expiry) in sorted(self.registrations.items())
                            if expiry >= now)
            calls = ",".join(f"{callno}:{c.direction}:{esc(c.number)}:{c.state}"
                             for callno, c in self.calls.items())
            return f"OK registered={regs} calls={calls}"
        call = self.calls.get(int(call_id))
        if call is None:
            return "ERR no-such-call"
        rtt = call.session.rtt_ms
        return (f"OK id={call.session.callno} dir={call.direction} account={esc(call.account)} "
                f"number={esc(call.number)} state={call.state} "
                f"format={w.format_name(call.format) if call.format else ''} "
                f"events={','.join(call.events)} cause={esc(call.cause)} "
                f"ended_by={call.ended_by} rx_voice={call.rx_voice} tx_voice={call.tx_voice} "
                f"rtt={'' if rtt is None else rtt}")

    def cmd_faults(self, direction, drop, dup, reorder):
        paths = {"in": [self.faults_in], "out": [self.faults_out],
                 "both": [self.faults_in, self.faults_out]}.get(direction)
        if paths is None:
            raise ValueError("direction must be in, out or both")
        for path in paths:
            path.configure(float(drop), float(dup), float(reorder))
        return "OK"

    def cmd_quit(self):
        self.loop.running = False
        return "OK bye"


class ControlPort:
    """Line-based TCP commands on 127.0.0.1, answered one line each."""

    def __init__(self, loop, server, port):
        self.loop = loop
        self.server = server
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(8)
        self.listener.setblocking(False)
        self.address = self.listener.getsockname()
        self.buffers = {}
        loop.add_reader(self.listener, self._accept)

    def _accept(self):
        try:
            conn, _ = self.listener.accept()
        except BlockingIOError:
            return
        conn.setblocking(True)
        conn.settimeout(5.0)
        self.buffers[conn] = b""
        self.loop.add_reader(conn, lambda: self._read(conn))

    def _read(self, conn):
        try:
            data = conn.recv(4096)
        except OSError:
            data = b""
        if not data:
            self._close(conn)
            return
        self.buffers[conn] += data
        while b"\n" in self.buffers[conn]:
            raw, self.buffers[conn] = self.buffers[conn].split(b"\n", 1)
            line = raw.decode("latin-1").strip()
            reply = self.server.command(line)
            shown = "".join(c if c.isprintable() else f"%{ord(c):02X}" for c in line)
            self.server.log.event(f"CTL {shown} -> {reply}")
            try:
                conn.sendall(reply.encode("latin-1") + b"\n")
            except OSError:
                self._close(conn)
                return

    def _close(self, conn):
        self.loop.remove_reader(conn)
        self.buffers.pop(conn, None)
        conn.close()


def share(text):
    value = float(text)
    if not 0.0 <= value <= 1.0:
        raise argparse.ArgumentTypeError(f"{text} is not a fraction from 0 to 1")
    return value


def account_entry(text):
    account, sep, pin = text.partition(":")
    if not sep or not account:
        raise argparse.ArgumentTypeError(f"{text!r} is not ACCOUNT:PIN")
    return account, pin


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=4569,
                        help="UDP port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--account", type=account_entry, action="append", default=[],
                        metavar="ACCOUNT:PIN", help="an account the server knows (repeatable)")
    parser.add_argument("--silent-account", action="append", default=[], metavar="ACCOUNT",
                        help="never answer anything that names this account (repeatable)")
    parser.add_argument("--control-port", type=int, default=None,
                        help="TCP port on 127.0.0.1 for control commands (0: any free port)")
    parser.add_argument("--formats", type=parse_formats, default=parse_formats(DEFAULT_FORMATS),
                        help="formats the server allows, in order of preference "
                             f"(default {DEFAULT_FORMATS})")
    parser.add_argument("--auth-methods", type=int, default=w.AUTH_MD5,
                        help="AUTHMETHODS offered: 2 MD5 (default), 1 plain text, 3 both")
    parser.add_argument("--refresh", type=int, default=0,
                        help="REFRESH granted in REGACK (default: what the client asked, else 60)")
    parser.add_argument("--answer-after", type=float, default=0.0,
                        help="seconds between RINGING and ANSWER for 600, 601 and 604")
    parser.add_argument("--hangup-after", type=float, default=2.0,
                        help="seconds 604 stays answered before the server hangs up")
    parser.add_argument("--busy-hangup-after", type=float, default=1.0,
                        help="seconds between BUSY or CONGESTION and the server's HANGUP")
    parser.add_argument("--ping-interval", type=float, default=10.0,
                        help="seconds between the server's PINGs on a call (0: none)")
    parser.add_argument("--retry-ms", type=int, default=1000,
                        help="first retransmission after this many ms; doubled each time")
    parser.add_argument("--max-retries", type=int, default=4,
                        help="retransmissions before a leg is given up")
    parser.add_argument("--linger", type=float, default=10.0,
                        help="seconds an ended leg still ACKs late retransmissions")
    parser.add_argument("--log", default=None, help="log file (default: standard output)")
    parser.add_argument("--exit-after", type=float, default=0.0,
                        help="stop by itself after this many seconds (0: never), so that a "
                             "test that dies leaves no server behind")
    parser.add_argument("--seed", type=int, default=None,
                        help="seed for faults, call numbers and challenges (default: random, printed)")
    parser.add_argument("--faults", choices=("in", "out", "both"), default="both",
                        help="directions that --drop, --dup and --reorder apply to")
    parser.add_argument("--reorder-hold-ms", type=int, default=100,
                        help="longest time a reordered datagram waits for a later one")
    for kind, what in (("drop", "dropped"), ("dup", "sent twice"),
                       ("reorder", "held back behind the next datagram")):
        parser.add_argument(f"--{kind}", type=share, default=0.0,
                            help=f"share of datagrams {what} in the --faults directions")
        for direction in ("in", "out"):
            parser.add_argument(f"--{kind}-{direction}", type=share, default=None,
                                help=f"the same for {'received' if direction == 'in' else 'sent'} "
                                     "datagrams only (overrides the above)")
    args = parser.parse_args(argv)
    for kind in ("drop", "dup", "reorder"):
        for direction in ("in", "out"):
            name = f"{kind}_{direction}"
            if getattr(args, name) is None:
                applies = args.faults in (direction, "both")
                setattr(args, name, getattr(args, kind) if applies else 0.0)
    return args


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    stream = open(args.log, "a", encoding="utf-8") if args.log else sys.stdout
    loop = Loop()
    log = Log(stream, loop.clock)
    server = Server(loop, log, args)
    control = ControlPort(loop, server, args.control_port) if args.control_port is not None else None
    host, port = server.address
    ready = (f"READY udp={host}:{port} "
             f"control={'%s:%d' % control.address if control else 'none'} seed={server.seed}")
    if stream is not sys.stdout:
        print(ready, flush=True)
    log.line(ready)
    if args.exit_after > 0:
        loop.call_later(args.exit_after, setattr, loop, "running", False)
    try:
        loop.run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
