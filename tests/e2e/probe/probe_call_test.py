#!/usr/bin/env python3
"""Runs call_probe against the IAX2 test server with the ALSA file device as sound card:
a 1 kHz tone file is the microphone, the received audio lands in the playback file.

    probe_call_test.py <probe> <codec> [wine-run]

Passes when the probe exits 0 and the echoed tone stands at least 15 dB above the rest
(the speech preprocessor wears a steady tone down, and G.729 codes it twice on the way)."""
import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
RATE = 8000


def write_tone(path, seconds):
    with open(path, 'wb') as f:
        f.write(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * 1000 * i / RATE)))
                         for i in range(RATE * seconds)))


def tone_share_db(samples):
    """Power at 1 kHz (Goertzel) against everything else, in dB."""
    k = 2 * math.cos(2 * math.pi * 1000 / RATE)
    a = b = 0.0
    for v in samples:
        a, b = v + k * a - b, a
    tone = (a * a + b * b - k * a * b) * 2 / len(samples)
    total = sum(v * v for v in samples)
    return 10 * math.log10(max(tone, 1e-9) / max(total - tone, 1e-9))


def main():
    probe, codec = sys.argv[1], sys.argv[2]
    runner = sys.argv[3:]
    with tempfile.TemporaryDirectory() as tmp:
        capture = os.path.join(tmp, 'mic.raw')
        playback = os.path.join(tmp, 'speaker.raw')
        write_tone(capture, 20)
        env = dict(os.environ, QUILLORA_CAPTURE_FILE=capture, QUILLORA_PLAYBACK_FILE=playback)
        cmd = [sys.executable, os.path.join(TOP, 'tools', 'iax2_server', 'with_server.py'),
               '--account', '1001:1234', '--formats', 'ulaw,alaw,gsm,speex,g729a', '--',
               'sh', '-c', '"$@" --server 127.0.0.1:$QUILLORA_IAX2_PORT', 'probe'] + runner + [
               probe, '--account', '1001', '--pin', '1234', '--number', '600',
               '--codec', codec, '--seconds', '4', '--dtmf', '12']
        run = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, timeout=240)
        summary = [l for l in run.stdout.splitlines() if l.startswith('SUMMARY')]
        print(summary[-1] if summary else run.stdout[-3000:])
        if run.returncode != 0:
            print('probe failed with exit code %d' % run.returncode)
            return 1
        data = open(playback, 'rb').read() if os.path.exists(playback) else b''
        samples = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])
        # Quarter-second windows that carry sound; the median one judges, so a glitch at
        # the start or the hang-up does not decide.
        step = RATE // 4
        windows = [samples[i:i + step] for i in range(0, len(samples) - step + 1, step)]
        heard = sorted(tone_share_db(w) for w in windows
                       if math.sqrt(sum(v * v for v in w) / step) > 100)
        if len(heard) < 8:
            print('only %d windows of sound played' % len(heard))
            return 1
        share = heard[len(heard) // 2]
        print('echoed 1 kHz tone: %.1f dB above the rest (median of %d windows)' % (share, len(heard)))
        return 0 if share >= 15 else 1


if __name__ == '__main__':
    sys.exit(main())
