"""The dialer's sounds: key tones (DTMF), the ring tone (a standard MIDI file) and the test sound."""

import math
import struct

# The telephone keypad's frequency pairs (low group, high group) in Hz.
DTMF = {
    "1": (697, 1209), "2": (697, 1336), "3": (697, 1477),
    "4": (770, 1209), "5": (770, 1336), "6": (770, 1477),
    "7": (852, 1209), "8": (852, 1336), "9": (852, 1477),
    "*": (941, 1209), "0": (941, 1336), "#": (941, 1477),
}

# The test sound's size is fixed: the wizard plays exactly this many bytes of samples.
TEST_SOUND_DATA_BYTES = 80764


def wave_bytes(samples, rate, channels):
    """A canonical 44-byte-header PCM WAVE of 16-bit samples (interleaved when stereo)."""
    data = struct.pack("<%dh" % len(samples), *samples)
    block = channels * 2
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1,
                         channels, rate, rate * block, block, 16, b"data", len(data))
    return header + data


def to_pcm(value):
    return max(-32767, min(32767, int(round(value * 32767))))


def key_tone(key, ms, rate, level, fade_ms):
    low, high = DTMF[key]
    count = rate * ms // 1000
    fade = rate * fade_ms // 1000
    samples = []
    for n in range(count):
        # Raised-cosine ends keep the tone from clicking.
        edge = min(n, count - 1 - n)
        gain = 1.0 if edge >= fade else 0.5 - 0.5 * math.cos(math.pi * edge / fade)
        t = n / rate
        samples.append(to_pcm(level * gain * (math.sin(2 * math.pi * low * t) + math.sin(2 * math.pi * high * t))))
    return wave_bytes(samples, rate, 1)


def test_sound(frequency, decay, partials, level):
    """A struck bell, the same on both channels, 22050 samples a second."""
    rate = 22050
    frames = TEST_SOUND_DATA_BYTES // 4
    attack = int(0.004 * rate)
    tail = int(0.03 * rate)
    total = sum(amp for _, amp in partials)
    samples = []
    for n in range(frames):
        t = n / rate
        v = 0.0
        for k, (ratio, amp) in enumerate(partials):
            v += amp * math.exp(-decay * t * (1 + 0.6 * k)) * math.sin(2 * math.pi * frequency * ratio * t)
        gain = min(1.0, n / attack, (frames - 1 - n) / tail)
        s = to_pcm(level * gain * v / total)
        samples += (s, s)
    return wave_bytes(samples, rate, 2)


NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_number(name):
    """MIDI note number of a name such as "E5" or "G#5" (C4 = 60)."""
    base = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        base += 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + base


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def ring_midi(program, tempo_bpm, velocity, phrase, repeats, rest_beats):
    """A format-0 standard MIDI file: the phrase played repeats times, then a rest."""
    division = 480
    track = bytearray()
    track += varlen(0) + b"\xFF\x51\x03" + struct.pack(">I", 60000000 // tempo_bpm)[1:]
    track += varlen(0) + bytes((0xC0, program))
    pending = 0
    for _ in range(repeats):
        for name, beats in phrase:
            note = note_number(name)
            length = beats * division
            sounding = length * 7 // 8
            track += varlen(pending) + bytes((0x90, note, velocity))
            track += varlen(sounding) + bytes((0x80, note, 64))
            pending = length - sounding
    track += varlen(pending + rest_beats * division) + b"\xFF\x2F\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, division)
    return header + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)
