"""Self-tests of the transport's choices that take too long to reach over the wire."""

import unittest

import iax2_wire as w
from iax2_transport import Loop, Transport


class RecordingLog:
    def __init__(self):
        self.lines = []

    def line(self, text):
        self.lines.append(text)

    event = line


class VoiceFramingTest(unittest.TestCase):
    def setUp(self):
        self.now = 100.0
        self.log = RecordingLog()
        self.transport = Transport(Loop(clock=lambda: self.now), self.log, port=0, seed=1)
        self.addCleanup(self.transport.sock.close)
        self.session = self.transport.create_session(("127.0.0.1", 9), 77, "call")

    def test_full_voice_frame_first_then_on_format_change_and_when_the_top_16_bits_change(self):
        # A receiver rebuilds a mini frame's timestamp from the top 16 bits of the last
        # full frame, so each 65,536 ms boundary needs a full frame again.
        cases = [(65500, w.ULAW, "full"), (65520, w.ULAW, "mini"), (65540, w.ULAW, "full"),
                 (65560, w.ULAW, "mini"), (65580, w.ALAW, "full"), (65600, w.ALAW, "mini")]
        for ts, fmt, _ in cases:
            self.transport.send_voice(self.session, fmt, b"\x00" * 160, ts)
        sent = [line for line in self.log.lines if line.startswith("TX ")]
        kinds = ["mini" if line.endswith(" mini") else "full" for line in sent]
        self.assertEqual(kinds, [kind for _, _, kind in cases])
        self.assertIn("ts=65540 oseq=1", sent[2])
        self.assertIn("ts=24 type=VOICE sub=ULAW", sent[3])  # 65560 - 65536

    def test_own_timestamps_never_start_at_zero_nor_repeat(self):
        stamps = [self.transport.stamp(self.session) for _ in range(3)]
        self.now += 0.5
        stamps.append(self.transport.stamp(self.session))
        self.assertEqual(stamps, [3, 6, 9, 500])


if __name__ == "__main__":
    unittest.main()
