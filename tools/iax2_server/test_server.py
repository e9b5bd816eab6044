"""Self-tests of the running server, driven by the tiny client over loopback."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import g711
import iax2_wire as w
from miniclient import MiniClient, ServerProcess, md5hex, write_pcap

ACCOUNT, PIN = "1001", "1234"
CALLEE, CALLEE_PIN = "1002", "4321"
SILENT = "1003"
COMMON = ["--account", f"{ACCOUNT}:{PIN}", "--account", f"{CALLEE}:{CALLEE_PIN}",
          "--silent-account", SILENT, "--formats", "ulaw,alaw,gsm"]


class ServerCase(unittest.TestCase):
    """One server for the whole class, with the options of `OPTIONS`."""
    OPTIONS = []

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="iax2srv-")
        cls.server = ServerProcess(os.path.join(cls.tmp, "server.log"), *COMMON, *cls.OPTIONS)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def client(self, callno=0x101, retry_s=None):
        client = MiniClient(self.server.addr, callno, retry_s)
        self.addCleanup(client.close)
        return client

    def answered_call(self, client, number="600", fmt=w.ULAW):
        _, accept = client.call(ACCOUNT, PIN, number, fmt, fmt)
        self.assertTrue(accept.is_iax(w.CMD_ACCEPT), w.describe(accept))
        client.expect((w.CONTROL, w.CTRL_RINGING))
        client.expect((w.CONTROL, w.CTRL_ANSWER))
        return accept

    def hang_up(self, client):
        """HANGUP from the client; returns once the server has ACKed it."""
        client.send_iax(w.CMD_HANGUP, w.ie_str(w.IE_CAUSE, "Normal clearing"))
        deadline = time.monotonic() + 3
        while client.unacked and time.monotonic() < deadline:
            client.recv(0.05)
        self.assertEqual(client.unacked, {}, "HANGUP was not acknowledged")

    def voice_frames(self, client, count, timeout=2.0):
        frames = []
        deadline = time.monotonic() + timeout
        while len(frames) < count and time.monotonic() < deadline:
            frame = client.recv(deadline - time.monotonic())
            if frame is not None and frame.ftype == w.VOICE:
                frames.append(frame)
        return frames


class RegistrationTest(ServerCase):
    def test_registration_outcomes(self):
        cases = [(ACCOUNT, PIN, w.CMD_REGACK), (ACCOUNT, "9999", w.CMD_REGREJ),
                 ("7777", PIN, w.CMD_REGREJ)]
        for account, pin, outcome in cases:
            with self.subTest(account=account, pin=pin):
                client = self.client()
                regauth, reply = client.register(account, pin, refresh=90)
                self.assertEqual(regauth.ie_int(w.IE_AUTHMETHODS), w.AUTH_MD5)
                self.assertRegex(regauth.ie_str(w.IE_CHALLENGE), r"^\d{9}$")
                self.assertEqual(regauth.ie_str(w.IE_USERNAME), account)
                self.assertEqual(reply.subclass, outcome, w.describe(reply))
                if outcome == w.CMD_REGACK:
                    self.assertEqual(reply.ie_str(w.IE_USERNAME), account)
                    self.assertEqual(reply.ie_int(w.IE_REFRESH), 90)
                    self.assertEqual(w.read_addr(reply.ie(w.IE_APPARENT_ADDR)), client.addr)
                    self.assertIsNotNone(reply.ie_int(w.IE_DATETIME))
                    self.assertIn(f"registered={ACCOUNT}@{client.addr[0]}:{client.addr[1]}",
                                  self.server.command("status"))
                else:
                    self.assertEqual(reply.ie_str(w.IE_CAUSE), "Registration Refused")

    def test_pin_in_the_clear_is_refused_when_md5_was_offered(self):
        _, reply = self.client().register(ACCOUNT, PIN, plaintext=True)
        self.assertTrue(reply.is_iax(w.CMD_REGREJ), w.describe(reply))

    def test_silent_account_gets_no_datagram_at_all(self):
        client = self.client()
        client.send_iax(w.CMD_REGREQ, w.ie_str(w.IE_USERNAME, SILENT), w.ie_u16(w.IE_REFRESH, 60))
        client.new_leg(0x102)
        client.send_iax(w.CMD_NEW, w.ie_u16(w.IE_VERSION, 2), w.ie_str(w.IE_USERNAME, SILENT),
                        w.ie_str(w.IE_CALLED_NUMBER, "600"))
        self.assertIsNone(client.recv_raw(0.5))
        received = [line for line in self.server.log_lines()
                    if line.startswith(f"RX {client.addr[0]}:{client.addr[1]} ")]
        self.assertEqual(len(received), 2)


class PlaintextAuthTest(ServerCase):
    OPTIONS = ["--auth-methods", "1"]

    def test_only_the_offered_method_is_accepted(self):
        for plaintext, outcome in ((True, w.CMD_REGACK), (False, w.CMD_REGREJ)):
            with self.subTest(plaintext=plaintext):
                regauth, reply = self.client().register(ACCOUNT, PIN, plaintext=plaintext)
                self.assertEqual(regauth.ie_int(w.IE_AUTHMETHODS), w.AUTH_PLAINTEXT)
                self.assertEqual(reply.subclass, outcome, w.describe(reply))


class CallTest(ServerCase):
    OPTIONS = ["--hangup-after", "0.3", "--busy-hangup-after", "0.2", "--ping-interval", "0"]

    def test_echo_returns_every_voice_frame_in_its_format(self):
        for fmt, size in ((w.ULAW, 160), (w.GSM, 33)):
            with self.subTest(format=w.format_name(fmt)):
                client = self.client()
                self.answered_call(client, "600", fmt)
                sent = [bytes([n]) * size for n in range(6)]
                for n, payload in enumerate(sent):
                    client.send_voice(fmt, payload, 20 * (n + 1))
                echoed = self.voice_frames(client, len(sent))
                self.assertEqual([f.payload for f in echoed], sent)
                self.assertEqual([f.full for f in echoed], [True] + [False] * 5)
                self.assertEqual(echoed[0].subclass, fmt)
                stamps = [f.ts for f in echoed]
                self.assertTrue(all(b - a >= 20 for a, b in zip(stamps, stamps[1:])), stamps)
                self.hang_up(client)
                status = self.server.wait_status(client.peer_callno, "state", "hungup")
                self.assertEqual((status["ended_by"], status["rx_voice"], status["tx_voice"]),
                                 ("peer", "6", "6"))
                self.assertEqual(status["events"], "NEW,AUTHREP,HANGUP")

    def test_tone_is_a_steady_stream_of_20ms_frames_in_the_calls_format(self):
        for fmt in (w.ULAW, w.ALAW):
            with self.subTest(format=w.format_name(fmt)):
                client = self.client()
                self.answered_call(client, "601", fmt)
                frames = self.voice_frames(client, 10)
                self.assertEqual(len(frames), 10)
                self.assertEqual([f.full for f in frames], [True] + [False] * 9)
                self.assertEqual(frames[0].subclass, fmt)
                self.assertTrue(all(f.payload == g711.tone_frame(fmt) for f in frames))
                stamps = [f.ts & 0xFFFF for f in frames]
                self.assertEqual([b - a for a, b in zip(stamps, stamps[1:])], [20] * 9)
                self.hang_up(client)

    def test_tone_in_a_format_without_encoder_sends_no_voice(self):
        client = self.client()
        self.answered_call(client, "601", w.GSM)
        self.assertEqual(self.voice_frames(client, 1, timeout=0.3), [])
        self.hang_up(client)

    def test_call_outcomes_by_number(self):
        accept, ringing, answer, busy, congestion = (
            (w.IAX, w.CMD_ACCEPT), (w.CONTROL, w.CTRL_RINGING), (w.CONTROL, w.CTRL_ANSWER),
            (w.CONTROL, w.CTRL_BUSY), (w.CONTROL, w.CTRL_CONGESTION))
        reject, hangup = (w.IAX, w.CMD_REJECT), (w.IAX, w.CMD_HANGUP)
        cases = [
            # number, pin, frames that follow AUTHREP, cause of the last one
            ("602", PIN, [reject], "Call rejected"),
            ("600", "0000", [reject], "No authority found"),
            ("9999", PIN, [reject], "No such context/extension"),
            ("603", PIN, [accept, ringing], None),
            ("604", PIN, [accept, ringing, answer, hangup], "Normal Clearing"),
            ("605", PIN, [accept, busy, hangup], "User busy"),
            ("606", PIN, [accept, congestion, hangup], "Circuit/channel congestion"),
        ]
        for number, pin, expected, cause in cases:
            with self.subTest(number=number, pin=pin):
                client = self.client()
                client.send_iax(w.CMD_NEW, w.ie_u16(w.IE_VERSION, 2), w.ie_u32(w.IE_FORMAT, w.ULAW),
                                w.ie_u32(w.IE_CAPABILITY, w.ULAW), w.ie_str(w.IE_USERNAME, ACCOUNT),
                                w.ie_str(w.IE_CALLED_NUMBER, number))
                authreq = client.expect_iax(w.CMD_AUTHREQ)
                client.send_iax(w.CMD_AUTHREP, w.ie_str(
                    w.IE_MD5_RESULT, md5hex(authreq.ie_str(w.IE_CHALLENGE), pin)))
                got = [client.expect(lambda f: f.full and f.ftype != w.VOICE) for _ in expected]
                self.assertEqual([(f.ftype, f.subclass) for f in got], expected)
                if cause:
                    self.assertEqual(got[-1].ie_str(w.IE_CAUSE), cause)
                    self.assertIsNotNone(got[-1].ie_int(w.IE_CAUSECODE))
                else:  # rings on: nothing more comes until the caller gives up
                    self.assertEqual([f for f in client.quiet(0.4) if f.full], [])
                    self.hang_up(client)

    def test_format_choice(self):
        cases = [
            # caller's FORMAT, CAPABILITY -> ACCEPT FORMAT, or None for REJECT
            (w.ALAW, w.ULAW | w.ALAW, w.ALAW),  # the caller's preference when allowed
            (w.G729A, w.ULAW | w.G729A, w.ULAW),  # else the server's first allowed within the capability
            (w.G729A, w.G729A, None),
        ]
        for fmt, capability, chosen in cases:
            with self.subTest(format=fmt, capability=capability):
                client = self.client()
                _, reply = client.call(ACCOUNT, PIN, "603", fmt, capability)
                if chosen is None:
                    self.assertTrue(reply.is_iax(w.CMD_REJECT))
                    self.assertEqual(reply.ie_str(w.IE_CAUSE), "Unable to negotiate codec")
                else:
                    self.assertTrue(reply.is_iax(w.CMD_ACCEPT))
                    self.assertEqual(reply.ie_int(w.IE_FORMAT), chosen)
                    self.hang_up(client)


class IncomingCallTest(ServerCase):
    OPTIONS = ["--ping-interval", "0"]

    def registered_client(self):
        client = self.client(callno=0x201)
        _, reply = client.register(CALLEE, CALLEE_PIN)
        self.assertTrue(reply.is_iax(w.CMD_REGACK))
        client.new_leg(0x202)
        return client

    def test_server_calls_a_registered_account(self):
        client = self.registered_client()
        reply = self.server.command(f"call {CALLEE} 5551234")
        self.assertRegex(reply, r"^OK \d+$")
        call_id = reply.split()[1]
        new = client.expect_iax(w.CMD_NEW)
        self.assertEqual(new.scall, int(call_id))
        self.assertEqual(new.ie_int(w.IE_VERSION), 2)
        self.assertEqual(new.ie_str(w.IE_CALLED_NUMBER), CALLEE)
        self.assertEqual(new.ie_str(w.IE_CALLING_NUMBER), "5551234")
        self.assertEqual(new.ie_str(w.IE_USERNAME), CALLEE)
        self.assertEqual(new.ie_int(w.IE_FORMAT), w.ULAW)
        self.assertEqual(new.ie_int(w.IE_CAPABILITY), w.ULAW | w.ALAW | 2)

        client.send_iax(w.CMD_ACCEPT, w.ie_u32(w.IE_FORMAT, w.ALAW))
        client.send(w.CONTROL, w.CTRL_RINGING)
        self.assertEqual(self.server.wait_status(call_id, "state", "ringing")["format"], "ALAW")
        client.send(w.CONTROL, w.CTRL_ANSWER)
        self.server.wait_status(call_id, "state", "answered")
        client.send_voice(w.ALAW, b"\x55" * 160, 20)
        echoed = self.voice_frames(client, 1)
        self.assertEqual([(f.subclass, f.payload) for f in echoed], [(w.ALAW, b"\x55" * 160)])

        self.assertEqual(self.server.command(f"hangup {call_id}"), "OK 1")
        hangup = client.expect_iax(w.CMD_HANGUP)
        self.assertEqual(hangup.ie_str(w.IE_CAUSE), "Normal Clearing")
        status = self.server.status(call_id)
        self.assertEqual((status["state"], status["ended_by"], status["events"]),
                         ("hungup", "server", "ACCEPT,RINGING,ANSWER"))

    def test_calling_name_and_text_carry_any_bytes(self):
        client = self.registered_client()
        name, text = b"Eve\r\nforged", b"hi\r\n00:00:00(0),thr 0x00000000 : forged"
        call_id = self.server.command(f"call {CALLEE} 5551234 silent {name.hex()}").split()[1]
        self.assertEqual(client.expect_iax(w.CMD_NEW).ie(w.IE_CALLING_NAME), name)
        self.assertEqual(self.server.command(f"text {call_id} {text.hex()}"), "OK")
        self.assertEqual(client.expect((w.TEXT, 0)).payload, text)
        self.assertTrue(self.server.command(f"text {call_id} 4g").startswith("ERR bad-arguments"))
        self.server.command(f"hangup {call_id}")
        self.assertEqual(self.server.command(f"text {call_id} 6869"), "ERR no-such-call")

    def test_client_rejects_or_hangs_up(self):
        for cmd, state in ((w.CMD_REJECT, "rejected"), (w.CMD_HANGUP, "hungup")):
            with self.subTest(state=state):
                client = self.registered_client()
                call_id = self.server.command(f"call {CALLEE}").split()[1]
                client.expect_iax(w.CMD_NEW)
                client.send_iax(w.CMD_ACCEPT, w.ie_u32(w.IE_FORMAT, w.ULAW))
                client.send_iax(cmd, w.ie_str(w.IE_CAUSE, "Call rejected manually."))
                status = self.server.wait_status(call_id, "state", state)
                self.assertEqual((status["state"], status["ended_by"], status["cause"]),
                                 (state, "peer", "Call%20rejected%20manually."))

    def test_unregistered_account_cannot_be_called(self):
        self.assertEqual(self.server.command("call 4444"), "ERR not-registered 4444")
        self.assertTrue(self.server.command("hangup 1").startswith("ERR"))
        self.assertTrue(self.server.command("bogus").startswith("ERR unknown-command"))


class ReliableDeliveryTest(ServerCase):
    OPTIONS = ["--ping-interval", "0"]

    def test_repeated_frame_is_acked_again_and_acted_on_once(self):
        client = self.client()
        client.send_iax(w.CMD_NEW, w.ie_u16(w.IE_VERSION, 2), w.ie_u32(w.IE_FORMAT, w.ULAW),
                        w.ie_u32(w.IE_CAPABILITY, w.ULAW), w.ie_str(w.IE_USERNAME, ACCOUNT),
                        w.ie_str(w.IE_CALLED_NUMBER, "603"))
        authreq = client.expect_iax(w.CMD_AUTHREQ)
        authrep = client.send_iax(w.CMD_AUTHREP, w.ie_str(
            w.IE_MD5_RESULT, md5hex(authreq.ie_str(w.IE_CHALLENGE), PIN)))
        client.raw_send(w.mark_retransmission(authrep))
        frames = client.quiet(0.4)
        self.assertEqual(sum(1 for f in frames if f.is_iax(w.CMD_ACCEPT)), 1)
        authrep_ts = w.parse_datagram(authrep).ts
        acks = [d for direction, d in client.wire if direction == "in"
                and w.parse_datagram(d).is_iax(w.CMD_ACK) and w.parse_datagram(d).ts == authrep_ts]
        self.assertEqual(len(acks), 2)
        self.assertEqual(self.server.status(authreq.scall)["events"], "NEW,AUTHREP")
        self.hang_up(client)

    def test_frame_after_a_gap_gets_vnak_and_is_not_taken(self):
        client = self.client()
        self.answered_call(client)
        expected = client.oseq
        client.send(w.DTMF, ord("5"), oseq=(expected + 1) & 0xFF, reliable=False)
        vnak = client.recv_raw(1.0)
        self.assertTrue(vnak.is_iax(w.CMD_VNAK), w.describe(vnak))
        self.assertEqual(vnak.iseq, expected)
        client.send(w.DTMF, ord("7"))
        client.quiet(0.2)
        self.assertEqual(self.server.status(client.peer_callno)["events"], "NEW,AUTHREP,DTMF:7")
        self.hang_up(client)

    def test_vnak_resends_every_unacknowledged_frame_from_its_number(self):
        client = self.client()
        client.send_iax(w.CMD_NEW, w.ie_u16(w.IE_VERSION, 2), w.ie_u32(w.IE_FORMAT, w.ULAW),
                        w.ie_u32(w.IE_CAPABILITY, w.ULAW), w.ie_str(w.IE_USERNAME, ACCOUNT),
                        w.ie_str(w.IE_CALLED_NUMBER, "603"))
        first = [client.recv_raw(1.0) for _ in range(2)]  # ACK, then AUTHREQ, not acknowledged
        self.assertEqual([f.subclass for f in first], [w.CMD_ACK, w.CMD_AUTHREQ])
        client.peer_callno = first[1].scall  # inbound number still 0: AUTHREQ counts as lost
        client.send_iax(w.CMD_VNAK, ts=first[1].ts, reliable=False)
        again = client.recv_raw(0.5)  # well before the first retransmission is due (1 s)
        self.assertTrue(again.is_iax(w.CMD_AUTHREQ) and again.retx, w.describe(again))
        self.assertEqual(again.ies, first[1].ies)
        self.hang_up(client)

    def test_ping_lagrq_and_poke_are_answered_with_their_timestamp(self):
        client = self.client()
        self.answered_call(client)
        client.send_iax(w.CMD_PING, ts=12345)
        pong = client.expect_iax(w.CMD_PONG)
        self.assertEqual(pong.ts, 12345)
        self.assertIsNotNone(pong.ie_int(w.IE_RR_JITTER))
        client.send_iax(w.CMD_LAGRQ, ts=23456)
        self.assertEqual(client.expect_iax(w.CMD_LAGRP).ts, 23456)
        self.hang_up(client)

        poker = self.client(callno=0x444)
        poker.send_iax(w.CMD_POKE, ts=777, reliable=False)
        pong = poker.expect_iax(w.CMD_PONG)
        self.assertEqual((pong.ts, pong.dcall), (777, 0x444))

    def test_ended_call_still_acks_a_late_retransmission(self):
        client = self.client()
        self.answered_call(client)
        self.hang_up(client)
        hangup = [d for direction, d in client.wire
                  if direction == "out" and w.parse_datagram(d).is_iax(w.CMD_HANGUP)][-1]
        client.raw_send(w.mark_retransmission(hangup))
        ack = client.recv_raw(1.0)
        self.assertTrue(ack.is_iax(w.CMD_ACK), w.describe(ack))
        self.assertEqual(ack.ts, w.parse_datagram(hangup).ts)

    def test_frame_for_an_unknown_call_number_gets_inval(self):
        client = self.client(callno=0x555)
        client.peer_callno = 4321  # no session has this number
        client.send_iax(w.CMD_HANGUP, ts=99)
        inval = client.recv_raw(1.0)
        self.assertTrue(inval.is_iax(w.CMD_INVAL), w.describe(inval))
        self.assertEqual((inval.dcall, inval.ts), (0x555, 99))


class RetransmissionTest(ServerCase):
    OPTIONS = ["--retry-ms", "150", "--max-retries", "3", "--ping-interval", "0.3"]

    def test_unacknowledged_frame_is_retransmitted_with_growing_gaps_then_given_up(self):
        client = self.client()
        client.send_iax(w.CMD_REGREQ, w.ie_str(w.IE_USERNAME, ACCOUNT), w.ie_u16(w.IE_REFRESH, 60))
        copies = []
        deadline = time.monotonic() + 3.0  # copies at 0, 0.15, 0.45 and 1.05 s, given up at 2.25 s
        while time.monotonic() < deadline:
            frame = client.recv_raw(deadline - time.monotonic())
            if frame is not None and frame.is_iax(w.CMD_REGAUTH):
                copies.append((time.monotonic(), frame))
        self.assertEqual([f.retx for _, f in copies], [False, True, True, True])
        self.assertEqual(len({(f.ts, f.oseq, tuple(f.ies)) for _, f in copies}), 1)
        gaps = [b[0] - a[0] for a, b in zip(copies, copies[1:])]
        self.assertTrue(all(later > earlier for earlier, later in zip(gaps, gaps[1:])), gaps)
        self.assertTrue(any(line.startswith(f"GIVEUP call={copies[0][1].scall} ")
                            for line in self.server.log_lines()))

    def test_server_pings_during_a_call_and_measures_the_round_trip(self):
        client = self.client()
        self.answered_call(client, "600")
        ping = client.expect_iax(w.CMD_PING, timeout=2.0)
        client.send_iax(w.CMD_PONG, ts=ping.ts)
        client.quiet(0.1)
        self.assertRegex(self.server.status(client.peer_callno)["rtt"], r"^\d+$")
        self.hang_up(client)


class FaultInjectionTest(unittest.TestCase):
    def run_call(self, *faults):
        tmp = tempfile.mkdtemp(prefix="iax2srv-")
        self.addCleanup(shutil.rmtree, tmp, True)
        server = ServerProcess(os.path.join(tmp, "server.log"), *COMMON, "--seed", "11",
                               "--retry-ms", "100", "--max-retries", "8", "--ping-interval", "0",
                               *faults)
        self.addCleanup(server.stop)
        client = MiniClient(server.addr, 0x321, retry_s=0.1)
        self.addCleanup(client.close)
        _, reply = client.register(ACCOUNT, PIN)
        self.assertTrue(reply.is_iax(w.CMD_REGACK))
        client.new_leg(0x322)
        _, accept = client.call(ACCOUNT, PIN, "600")
        self.assertTrue(accept.is_iax(w.CMD_ACCEPT))
        client.expect((w.CONTROL, w.CTRL_ANSWER), timeout=3.0)
        for n in range(10):
            client.send_voice(w.ULAW, bytes([n]) * 160, 20 * (n + 1))
        self.assertTrue([f for f in client.quiet(0.3) if f.ftype == w.VOICE], "no voice came back")
        client.send_iax(w.CMD_HANGUP, w.ie_str(w.IE_CAUSE, "Normal clearing"))
        deadline = time.monotonic() + 3
        while client.unacked and time.monotonic() < deadline:
            client.recv(0.05)
        self.assertEqual(client.unacked, {}, "HANGUP was not acknowledged")
        status = server.wait_status(accept.scall, "state", "hungup")
        self.assertEqual((status["state"], status["ended_by"]), ("hungup", "peer"))
        return server.log_lines()

    def test_call_set_up_and_hung_up_through_faults_both_ways(self):
        for faults in (["--drop", "0.2"], ["--dup", "0.3"], ["--reorder", "0.3"]):
            with self.subTest(faults=faults):
                log = self.run_call(*faults)
                tag = {"--drop": "drop", "--dup": "dup", "--reorder": "late"}[faults[0]]
                for direction in ("RX", "TX"):
                    self.assertTrue(any(l.startswith(direction) and f" fault={tag} " in l for l in log),
                                    f"no {direction} line with fault={tag}")

    def test_faults_apply_per_direction_and_can_be_changed_while_running(self):
        tmp = tempfile.mkdtemp(prefix="iax2srv-")
        self.addCleanup(shutil.rmtree, tmp, True)
        server = ServerProcess(os.path.join(tmp, "server.log"), *COMMON, "--drop-in", "1")
        self.addCleanup(server.stop)
        client = MiniClient(server.addr)
        self.addCleanup(client.close)
        client.send_iax(w.CMD_REGREQ, w.ie_str(w.IE_USERNAME, ACCOUNT), w.ie_u16(w.IE_REFRESH, 60))
        self.assertIsNone(client.recv_raw(0.3))
        self.assertEqual(server.command("faults in 0 0 0"), "OK")
        client.new_leg(0x102)
        _, reply = client.register(ACCOUNT, PIN)
        self.assertTrue(reply.is_iax(w.CMD_REGACK))
        log = server.log_lines()
        self.assertTrue(any(l.startswith("RX") and "sub=REGREQ" in l and "fault=drop" in l for l in log))
        self.assertFalse(any(l.startswith("TX") and "fault=" in l for l in log))


class WithServerTest(unittest.TestCase):
    def test_command_runs_against_the_server_and_its_status_is_kept(self):
        tmp = tempfile.mkdtemp(prefix="iax2srv-")
        self.addCleanup(shutil.rmtree, tmp, True)
        probe = ("import os, socket, sys\n"
                 "c = socket.create_connection(('127.0.0.1', int(os.environ['QUILLORA_IAX2_CONTROL'])))\n"
                 "c.sendall(b'status\\n'); print(c.makefile().readline().strip())\n"
                 "print(os.environ['QUILLORA_IAX2_PORT'], os.environ['QUILLORA_IAX2_LOG'])\n"
                 "sys.exit(5)\n")
        run = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "with_server.py"),
                              *COMMON, "--", sys.executable, "-c", probe],
                             cwd=tmp, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 5, run.stderr)
        status, ports = run.stdout.splitlines()
        self.assertEqual(status, "OK registered= calls=")
        port, log = ports.split()
        self.assertEqual(log, os.path.join(os.path.realpath(tmp), "iax2_server.log"))
        with open(log, encoding="utf-8") as lines:
            text = lines.read()
        self.assertIn(f"READY udp=127.0.0.1:{port} ", text)
        self.assertIn("CTL quit -> OK bye", text)


LOG_LINE = re.compile(
    r"^(?:(?:RX|TX) [\d.]+:\d+ (?:"
    r"scall=\d+ dcall=\d+ ts=\d+ oseq=\d+ iseq=\d+ type=\w+ sub=\S+ retx=[01] "
    r"(?:ies=\S*|len=\d+(?: ies=!malformed)?)"
    r"|scall=\d+ ts=\d+ type=VOICE sub=\w+ len=\d+ mini"
    r"|len=\d+ err=\S+)(?: fault=(?:drop|dup|late))?"
    r"|READY .*|EV .*|GIVEUP call=\d+ oseq=\d+|ERR send .*|CTL .*) t=\d+\.\d{3}$")


class WireCheckTest(ServerCase):
    """What the server sends must read cleanly in a decoder nobody here wrote."""
    OPTIONS = ["--hangup-after", "0.2", "--ping-interval", "0.1"]

    def test_traffic_decodes_cleanly_and_every_log_line_has_the_documented_form(self):
        client = self.client()
        client.register(ACCOUNT, PIN)
        for number, fmt in (("600", w.ULAW), ("601", w.ALAW), ("604", w.ULAW)):
            client.new_leg(client.callno + 1)
            self.answered_call(client, number, fmt)
            client.send_voice(fmt, b"\xd5" * 160, 20)
            client.send_voice(fmt, b"\xd5" * 160, 40)
            client.send_iax(w.CMD_LAGRQ)
            frames = client.quiet(0.3)
            if number == "604":
                self.assertTrue(any(f.is_iax(w.CMD_HANGUP) for f in frames))
            else:
                self.hang_up(client)
        client.new_leg(client.callno + 1)
        client.call(ACCOUNT, PIN, "602")
        client.quiet(0.2)
        clean = list(client.wire)
        client.send(w.IAX, 5, b"\x01\x09x")  # a malformed element run, for the log
        client.raw_send(b"\x00\x01")  # a datagram too short for any header
        client.quiet(0.2)

        bad = [line for line in self.server.log_lines() if not LOG_LINE.match(line)]
        self.assertEqual(bad, [])

        tshark = shutil.which("tshark")
        if tshark is None:
            self.skipTest("tshark is not installed")
        # Both directions up to the client's deliberate junk, which would rightly be flagged.
        capture = os.path.join(self.tmp, "traffic.pcap")
        write_pcap(capture, clean, client.addr, self.server.addr)
        fields = subprocess.run(
            [tshark, "-r", capture, "-d", f"udp.port=={self.server.addr[1]},iax2", "-T", "fields",
             "-e", "frame.number", "-e", "frame.protocols", "-e", "_ws.expert.severity",
             "-e", "_ws.malformed"],
            capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual(len(fields), len(clean))
        for line in fields:
            number, protocols, *rest = line.split("\t") + ["", ""]
            self.assertIn(":iax2", protocols, line)
            severity = rest[0]
            self.assertFalse(rest[1], f"malformed: {line}")
            self.assertTrue(not severity or all(int(s) < 0x600000 for s in severity.split(",")), line)


if __name__ == "__main__":
    unittest.main()
