"""G.711 encoders and the test tone the server plays."""

import math

from iax2_wire import ALAW, ULAW

SAMPLE_RATE = 8000
FRAME_SAMPLES = 160  # 20 ms
TONE_HZ = 1000
TONE_AMPLITUDE = 10000  # about -10 dBFS: loud enough to see, far from clipping

_ULAW_BIAS = 0x21  # in the 14-bit domain
_ULAW_CLIP = 8159
_ULAW_SEGMENT_ENDS = (0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF)
_ALAW_SEGMENT_ENDS = (0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF)


def linear_to_ulaw(sample):
    """One 16-bit signed sample as a mu-law byte (the ITU reference rounding, on 14 bits)."""
    value = sample >> 2
    if value < 0:
        value, mask = -value, 0x7F
    else:
        mask = 0xFF
    value = min(value, _ULAW_CLIP) + _ULAW_BIAS
    segment = next((i for i, end in enumerate(_ULAW_SEGMENT_ENDS) if value <= end), 8)
    if segment >= 8:
        return 0x7F ^ mask
    return ((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask


def linear_to_alaw(sample):
    """One 16-bit signed sample as an A-law byte."""
    value = sample >> 3
    if value >= 0:
        mask = 0xD5
    else:
        mask = 0x55
        value = -value - 1
    segment = next((i for i, end in enumerate(_ALAW_SEGMENT_ENDS) if value <= end), 8)
    if segment >= 8:
        return 0x7F ^ mask
    code = segment << 4
    code |= (value >> 1) & 0x0F if segment < 2 else (value >> segment) & 0x0F
    return code ^ mask


ENCODERS = {ULAW: linear_to_ulaw, ALAW: linear_to_alaw}


def tone_samples(count=FRAME_SAMPLES, hz=TONE_HZ, amplitude=TONE_AMPLITUDE):
    return [int(round(amplitude * math.sin(2 * math.pi * hz * n / SAMPLE_RATE)))
            for n in range(count)]


def tone_frame(fmt):
    """One 20 ms frame of the tone in the given format, or None when the server cannot encode it.

    1 kHz at 8 kHz sampling repeats every 8 samples, so every frame is the same.
    """
    encoder = ENCODERS.get(fmt)
    if encoder is None:
        return None
    return bytes(encoder(s) for s in tone_samples())
