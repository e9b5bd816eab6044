"""Self-tests of the server's stateless parts: wire format, G.711 tone, fault paths."""

import random
import struct
import unittest
import warnings

import g711
import iax2_wire as w
from faults import FaultPath
from iax2_transport import seq_diff

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        import audioop  # an independent G.711 codec, in the standard library up to 3.12
    except ImportError:
        audioop = None

# A NEW as a peer sends it, assembled by hand: source call 1, destination 0, timestamp 3,
# sequence numbers 0/0, type 6 (IAX), subclass 1 (NEW); VERSION 2, CALLED NUMBER "600",
# FORMAT 4, USERNAME "1001".
NEW_DATAGRAM = bytes.fromhex(
    "8001 0000 00000003 00 00 06 01"
    "0b02 0002"
    "0103 363030"
    "0904 00000004"
    "0604 31303031")


class WireFormatTest(unittest.TestCase):
    def test_hand_assembled_new_parses_and_rebuilds_byte_for_byte(self):
        frame = w.parse_datagram(NEW_DATAGRAM)
        self.assertTrue(frame.full)
        self.assertEqual((frame.scall, frame.dcall, frame.ts, frame.oseq, frame.iseq),
                         (1, 0, 3, 0, 0))
        self.assertTrue(frame.is_iax(w.CMD_NEW))
        self.assertEqual(frame.ie_int(w.IE_VERSION), 2)
        self.assertEqual(frame.ie_str(w.IE_CALLED_NUMBER), "600")
        self.assertEqual(frame.ie_int(w.IE_FORMAT), w.ULAW)
        self.assertEqual(frame.ie_str(w.IE_USERNAME), "1001")
        rebuilt = w.build_full(1, 0, 3, 0, 0, w.IAX, w.CMD_NEW,
                               w.ie_u16(w.IE_VERSION, 2) + w.ie_str(w.IE_CALLED_NUMBER, "600") +
                               w.ie_u32(w.IE_FORMAT, w.ULAW) + w.ie_str(w.IE_USERNAME, "1001"))
        self.assertEqual(rebuilt, NEW_DATAGRAM)
        self.assertEqual(w.describe(frame),
                         "scall=1 dcall=0 ts=3 oseq=0 iseq=0 type=IAX sub=NEW retx=0 "
                         "ies=VERSION=2,CALLED_NUMBER=600,FORMAT=4,USERNAME=1001")

    def test_mini_frame_is_told_apart_by_bit_15_alone(self):
        mini = w.parse_datagram(bytes.fromhex("0005 fff0") + b"\xff" * 160)
        self.assertFalse(mini.full)
        self.assertEqual((mini.scall, mini.ts, len(mini.payload)), (5, 0xFFF0, 160))
        self.assertEqual(w.describe(mini, w.ALAW), "scall=5 ts=65520 type=VOICE sub=ALAW len=160 mini")
        self.assertEqual(w.build_mini(5, 0x1FFF0, b"\xff" * 160)[:4], bytes.fromhex("0005fff0"))

    def test_subclass_compression(self):
        for value, byte in ((4, 4), (127, 127), (256, 0x88), (128, 0x87), (1 << 30, 0x9E)):
            with self.subTest(value=value):
                self.assertEqual(w.compress_subclass(value), byte)
                self.assertEqual(w.uncompress_subclass(byte), value)
        for value in (384, 1 << 31, -1):
            with self.subTest(value=value), self.assertRaises(w.WireError):
                w.compress_subclass(value)
        with self.assertRaises(w.WireError):
            w.uncompress_subclass(0xFF)

    def test_unreadable_datagrams(self):
        cases = {
            "three-byte datagram": bytes(3),
            "full header cut at 11 bytes": bytes.fromhex("8001 0000 00000003 00 00 06"),
            "compressed subclass beyond 2^30": bytes.fromhex("8001 0000 00000003 00 00 02 ff"),
        }
        for name, data in cases.items():
            with self.subTest(name), self.assertRaises(w.WireError):
                w.parse_datagram(data)

    def test_malformed_element_runs_keep_the_header_readable(self):
        header = bytes.fromhex("8001 0000 00000003 00 00 06 01")
        for name, ies in (("stray byte", b"\x01\x03600\x16"), ("length past the end", b"\x01\x09600")):
            with self.subTest(name):
                frame = w.parse_datagram(header + ies)
                self.assertTrue(frame.ie_error)
                self.assertTrue(frame.is_iax(w.CMD_NEW))
                self.assertIn("ies=!malformed", w.describe(frame))

    def test_retransmission_mark_changes_only_bit_15_of_the_destination(self):
        original = w.build_full(7, 0x1234, 99, 5, 6, w.IAX, w.CMD_HANGUP, w.ie_str(w.IE_CAUSE, "x"))
        marked = w.mark_retransmission(original)
        self.assertEqual(marked[2], original[2] | 0x80)
        self.assertEqual(marked[:2] + marked[3:], original[:2] + original[3:])
        frame = w.parse_datagram(marked)
        self.assertTrue(frame.retx)
        self.assertEqual(frame.dcall, 0x1234)

    def test_apparent_address_is_a_raw_sockaddr_with_little_endian_family(self):
        element = w.ie_addr(w.IE_APPARENT_ADDR, "127.0.0.1", 4570)
        self.assertEqual(element, bytes.fromhex("1210 0200 11da 7f000001") + bytes(8))
        self.assertEqual(w.read_addr(element[2:]), ("127.0.0.1", 4570))

    def test_log_form_hides_secrets_and_escapes_separators(self):
        frame = w.parse_datagram(w.build_full(
            1, 2, 3, 0, 0, w.IAX, w.CMD_AUTHREP,
            w.ie_str(w.IE_MD5_RESULT, "0123456789abcdef0123456789abcdef") +
            w.ie_str(w.IE_PASSWORD, "1234") + w.ie_str(w.IE_CAUSE, "Busy here, 100%=no")))
        line = w.describe(frame)
        self.assertIn("MD5_RESULT=[len=32],PASSWORD=[len=4],CAUSE=Busy%20here%2C%20100%25%3Dno", line)
        self.assertNotIn("1234", line.split("ies=")[1])

    def test_date_time_packing(self):
        tm = (2026, 12, 17, 3, 41, 59, 0, 0, 0)
        value = w.datetime_value(type("T", (), dict(zip(
            ("tm_year", "tm_mon", "tm_mday", "tm_hour", "tm_min", "tm_sec"), tm)))())
        self.assertEqual(value >> 25, 26)
        self.assertEqual((value >> 21) & 0xF, 12)
        self.assertEqual((value >> 16) & 0x1F, 17)
        self.assertEqual((value >> 11) & 0x1F, 3)
        self.assertEqual((value >> 5) & 0x3F, 41)
        self.assertEqual(value & 0x1F, 29)

    def test_sequence_difference_across_the_wrap(self):
        for a, b, diff in ((5, 5, 0), (6, 5, 1), (0, 255, 1), (255, 0, -1), (3, 250, 9), (250, 3, -9)):
            with self.subTest(a=a, b=b):
                self.assertEqual(seq_diff(a, b), diff)


@unittest.skipIf(audioop is None, "no reference G.711 codec in this Python")
class ToneTest(unittest.TestCase):
    def test_encoders_match_the_reference_for_every_sample(self):
        samples = struct.pack("<65536h", *range(-32768, 32768))
        for name, encoder, reference in (("ulaw", g711.linear_to_ulaw, audioop.lin2ulaw),
                                         ("alaw", g711.linear_to_alaw, audioop.lin2alaw)):
            with self.subTest(name):
                ours = bytes(encoder(s) for s in range(-32768, 32768))
                self.assertEqual(ours, reference(samples, 2))

    def test_tone_frame_is_a_1khz_sine_of_160_samples(self):
        for fmt, decode in ((w.ULAW, audioop.ulaw2lin), (w.ALAW, audioop.alaw2lin)):
            with self.subTest(fmt=w.format_name(fmt)):
                payload = g711.tone_frame(fmt)
                self.assertEqual(len(payload), 160)
                pcm = struct.unpack("<160h", decode(payload, 2))
                # 8000 / 1000 = 8 samples per period: the wave repeats every 8 samples
                # and crosses zero upwards 20 times in 20 ms.
                self.assertEqual(pcm[:152], pcm[8:])
                upward = sum(1 for a, b in zip(pcm, pcm[1:]) if a < 0 <= b)
                self.assertIn(upward, (19, 20))
                self.assertGreater(max(pcm), 8000)

    def test_formats_without_an_encoder_give_no_frame(self):
        self.assertIsNone(g711.tone_frame(2))  # GSM
        self.assertIsNone(g711.tone_frame(256))  # G.729A


class FakeTimer:
    cancelled = False

    def cancel(self):
        self.cancelled = True


class FakeTimers:
    def __init__(self):
        self.pending = []

    def call_later(self, delay, fn):
        timer = FakeTimer()
        self.pending.append((timer, fn))
        return timer

    def fire(self):
        due, self.pending = self.pending, []
        for timer, fn in due:
            if not timer.cancelled:
                fn()


class FaultPathTest(unittest.TestCase):
    def run_path(self, items, seed=1, **shares):
        out = []
        timers = FakeTimers()
        path = FaultPath(random.Random(seed), lambda item, tag: out.append((item, tag)),
                         timers.call_later)
        path.configure(**shares)
        for item in items:
            path.push(item)
        return out, timers

    def test_each_fault_at_full_share(self):
        # A held datagram goes out behind the next one, or when its hold time ends.
        cases = [
            ({"drop": 1.0}, [("a", "drop"), ("b", "drop"), ("c", "drop")]),
            ({"dup": 1.0}, [("a", ""), ("a", "dup"), ("b", ""), ("b", "dup"), ("c", ""), ("c", "dup")]),
            ({"reorder": 1.0}, [("b", ""), ("a", "late"), ("c", "late")]),
            ({}, [("a", ""), ("b", ""), ("c", "")]),
        ]
        for shares, expected in cases:
            with self.subTest(**shares):
                out, timers = self.run_path(["a", "b", "c"], **shares)
                timers.fire()
                self.assertEqual(out, expected)

    def test_same_seed_same_decisions_and_a_share_drops_about_that_share(self):
        items = list(range(2000))
        first, _ = self.run_path(items, seed=7, drop=0.2)
        again, _ = self.run_path(items, seed=7, drop=0.2)
        other, _ = self.run_path(items, seed=8, drop=0.2)
        self.assertEqual(first, again)
        self.assertNotEqual(first, other)
        dropped = sum(1 for _, tag in first if tag == "drop")
        self.assertTrue(300 < dropped < 500, dropped)

    def test_share_outside_zero_to_one_is_refused(self):
        path = FaultPath(random.Random(0), None, None)
        for value in (-0.1, 1.5):
            with self.subTest(value=value), self.assertRaises(ValueError):
                path.configure(drop=value)


if __name__ == "__main__":
    unittest.main()
