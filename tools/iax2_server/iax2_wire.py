"""IAX2 wire format: frame headers, information elements and their log form.

Stateless helpers shared by the test server and the tiny clients of its
self-tests. All multi-byte numbers are big-endian, except the address family
inside APPARENT ADDRESS, which travels as a raw little-endian sockaddr_in.
"""

import socket
import struct
from dataclasses import dataclass, field

FULL_HEADER = struct.Struct("!HHIBBBB")
MINI_HEADER = struct.Struct("!HH")
FULL_BIT = 0x8000
RETX_BIT = 0x8000

# Frame types.
DTMF, VOICE, VIDEO, CONTROL, NULL, IAX, TEXT, IMAGE, HTML, CNG = range(1, 11)
FRAME_TYPE_NAMES = {
    DTMF: "DTMF", VOICE: "VOICE", VIDEO: "VIDEO", CONTROL: "CONTROL",
    NULL: "NULL", IAX: "IAX", TEXT: "TEXT", IMAGE: "IMAGE", HTML: "HTML",
    CNG: "CNG",
}

# Control subclasses.
CTRL_HANGUP, CTRL_RING, CTRL_RINGING, CTRL_ANSWER, CTRL_BUSY = 1, 2, 3, 4, 5
CTRL_TAKEOFFHOOK, CTRL_OFFHOOK, CTRL_CONGESTION = 6, 7, 8
CONTROL_NAMES = {
    1: "HANGUP", 2: "RING", 3: "RINGING", 4: "ANSWER", 5: "BUSY",
    6: "TAKEOFFHOOK", 7: "OFFHOOK", 8: "CONGESTION", 9: "FLASH", 10: "WINK",
    11: "OPTION", 12: "KEY", 13: "UNKEY", 14: "PROGRESS", 15: "PROCEEDING",
    16: "HOLD", 17: "UNHOLD",
}

# IAX command subclasses.
(CMD_NEW, CMD_PING, CMD_PONG, CMD_ACK, CMD_HANGUP, CMD_REJECT, CMD_ACCEPT,
 CMD_AUTHREQ, CMD_AUTHREP, CMD_INVAL, CMD_LAGRQ, CMD_LAGRP, CMD_REGREQ,
 CMD_REGAUTH, CMD_REGACK, CMD_REGREJ, CMD_REGREL, CMD_VNAK, CMD_DPREQ,
 CMD_DPREP, CMD_DIAL, CMD_TXREQ, CMD_TXCNT, CMD_TXACC, CMD_TXREADY,
 CMD_TXREL, CMD_TXREJ, CMD_QUELCH, CMD_UNQUELCH, CMD_POKE, CMD_PAGE,
 CMD_MWI, CMD_UNSUPPORTED, CMD_TRANSFER, CMD_PROVISION, CMD_FWDOWNL,
 CMD_FWDATA) = range(1, 38)
IAX_NAMES = {
    1: "NEW", 2: "PING", 3: "PONG", 4: "ACK", 5: "HANGUP", 6: "REJECT",
    7: "ACCEPT", 8: "AUTHREQ", 9: "AUTHREP", 10: "INVAL", 11: "LAGRQ",
    12: "LAGRP", 13: "REGREQ", 14: "REGAUTH", 15: "REGACK", 16: "REGREJ",
    17: "REGREL", 18: "VNAK", 19: "DPREQ", 20: "DPREP", 21: "DIAL",
    22: "TXREQ", 23: "TXCNT", 24: "TXACC", 25: "TXREADY", 26: "TXREL",
    27: "TXREJ", 28: "QUELCH", 29: "UNQUELCH", 30: "POKE", 31: "PAGE",
    32: "MWI", 33: "UNSUPPORTED", 34: "TRANSFER", 35: "PROVISION",
    36: "FWDOWNL", 37: "FWDATA",
}

# Media formats: bit value, log name, command-line name.
FORMATS = [
    (1, "G723_1"), (2, "GSM"), (4, "ULAW"), (8, "ALAW"), (16, "G726"),
    (32, "ADPCM"), (64, "SLINEAR"), (128, "LPC10"), (256, "G729A"),
    (512, "SPEEX"), (1024, "ILBC"),
]
FORMAT_NAMES = dict(FORMATS)
FORMAT_BY_NAME = {name: bit for bit, name in FORMATS}
(G723_1, GSM, ULAW, ALAW, G726, ADPCM, SLINEAR, LPC10, G729A, SPEEX,
 ILBC) = (bit for bit, _ in FORMATS)

AUTH_PLAINTEXT, AUTH_MD5, AUTH_RSA = 1, 2, 4

# Information elements: id -> (log name, value kind).
IE_CALLED_NUMBER, IE_CALLING_NUMBER, IE_CALLING_ANI, IE_CALLING_NAME = 1, 2, 3, 4
IE_CALLED_CONTEXT, IE_USERNAME, IE_PASSWORD, IE_CAPABILITY, IE_FORMAT = 5, 6, 7, 8, 9
IE_LANGUAGE, IE_VERSION, IE_ADSICPE, IE_DNID, IE_AUTHMETHODS = 10, 11, 12, 13, 14
IE_CHALLENGE, IE_MD5_RESULT, IE_RSA_RESULT, IE_APPARENT_ADDR = 15, 16, 17, 18
IE_REFRESH, IE_DPSTATUS, IE_CALLNO, IE_CAUSE, IE_IAX_UNKNOWN = 19, 20, 21, 22, 23
IE_MSGCOUNT, IE_AUTOANSWER, IE_MUSICONHOLD, IE_TRANSFERID = 24, 25, 26, 27
IE_DATETIME, IE_CAUSECODE = 31, 42
IE_RR_JITTER, IE_RR_LOSS, IE_RR_PKTS, IE_RR_DELAY, IE_RR_DROPPED, IE_RR_OOO = range(46, 52)

STR, U32, U16, U8, EMPTY, ADDR, RAW, SECRET = (
    "str", "u32", "u16", "u8", "empty", "addr", "raw", "secret")
IE_TABLE = {
    1: ("CALLED_NUMBER", STR), 2: ("CALLING_NUMBER", STR), 3: ("CALLING_ANI", STR),
    4: ("CALLING_NAME", STR), 5: ("CALLED_CONTEXT", STR), 6: ("USERNAME", STR),
    7: ("PASSWORD", SECRET), 8: ("CAPABILITY", U32), 9: ("FORMAT", U32),
    10: ("LANGUAGE", STR), 11: ("VERSION", U16), 12: ("ADSICPE", U16),
    13: ("DNID", STR), 14: ("AUTHMETHODS", U16), 15: ("CHALLENGE", STR),
    16: ("MD5_RESULT", SECRET), 17: ("RSA_RESULT", SECRET),
    18: ("APPARENT_ADDRESS", ADDR), 19: ("REFRESH", U16),
    20: ("DIALPLAN_STATUS", U16), 21: ("CALL_NUMBER", U16), 22: ("CAUSE", STR),
    23: ("UNKNOWN_IAX_CMD", U8), 24: ("MESSAGE_COUNT", U16),
    25: ("AUTO_ANSWER", EMPTY), 26: ("MUSIC_ON_HOLD", EMPTY),
    27: ("TRANSFER_ID", U32), 28: ("REFERRING_DNIS", STR),
    29: ("PROVISIONING", RAW), 30: ("AES_PROVISIONING", RAW),
    31: ("DATE_TIME", U32), 32: ("DEVICE_TYPE", STR), 33: ("SERVICE_IDENT", STR),
    34: ("FIRMWARE_VER", U16), 35: ("FW_BLOCK_DESC", U32),
    36: ("FW_BLOCK_DATA", RAW), 37: ("PROVISIONING_VER", U32),
    38: ("CALLING_PRESNTN", U8), 39: ("CALLING_TYPEOFNUM", U8),
    40: ("CALLING_TRANSITNET", U16), 41: ("SAMPLINGRATE", U16),
    42: ("CAUSECODE", U8), 43: ("ENCRYPTION", U16), 44: ("ENCKEY", RAW),
    45: ("CODEC_PREFS", STR),
    46: ("RR_JITTER", U32), 47: ("RR_LOSS", U32), 48: ("RR_PKTS", U32),
    49: ("RR_DELAY", U16), 50: ("RR_DROPPED", U32), 51: ("RR_OOO", U32),
}
INT_SIZES = {U32: 4, U16: 2, U8: 1}


class WireError(ValueError):
    """A datagram or element run that cannot be read."""


def compress_subclass(value):
    """The header byte for a subclass: small values as they are, single bits 2^7..2^30 as 0x80|n."""
    if 0 <= value < 0x80:
        return value
    if value > 0 and value & (value - 1) == 0:
        power = value.bit_length() - 1
        if 7 <= power <= 30:
            return 0x80 | power
    raise WireError(f"subclass {value} cannot be compressed")


def uncompress_subclass(byte):
    if byte & 0x80:
        power = byte & 0x7F
        if power > 30:
            raise WireError(f"subclass byte {byte:#x} out of range")
        return 1 << power
    return byte


@dataclass
class Frame:
    """One received or built datagram, full or mini."""
    full: bool
    scall: int
    dcall: int = 0
    retx: bool = False
    ts: int = 0
    oseq: int = 0
    iseq: int = 0
    ftype: int = 0
    subclass: int = 0
    payload: bytes = b""
    ies: list = field(default_factory=list)  # [(id, bytes)] in wire order, IAX frames only
    ie_error: str = ""  # why the element run of an IAX frame could not be read

    def ie(self, ie_id, default=None):
        """The first element with this id as raw bytes."""
        for i, value in self.ies:
            if i == ie_id:
                return value
        return default

    def ie_str(self, ie_id, default=None):
        value = self.ie(ie_id)
        return default if value is None else value.decode("latin-1")

    def ie_int(self, ie_id, default=None):
        value = self.ie(ie_id)
        if value is None or len(value) not in (1, 2, 4):
            return default
        return int.from_bytes(value, "big")

    def is_iax(self, cmd):
        return self.full and self.ftype == IAX and self.subclass == cmd


def parse_ies(data):
    """Splits an element run into [(id, value)]; a length past the end raises WireError."""
    ies = []
    pos = 0
    while pos < len(data):
        if len(data) - pos < 2:
            raise WireError("stray byte at the end of the element run")
        ie_id, length = data[pos], data[pos + 1]
        if pos + 2 + length > len(data):
            raise WireError(f"element {ie_id} of length {length} overruns the frame")
        ies.append((ie_id, bytes(data[pos + 2:pos + 2 + length])))
        pos += 2 + length
    return ies


def parse_datagram(data):
    """One received datagram as a Frame; WireError when it is too short or malformed."""
    if len(data) < 4:
        raise WireError(f"short datagram of {len(data)} bytes")
    first = (data[0] << 8) | data[1]
    if not first & FULL_BIT:
        scall, ts16 = MINI_HEADER.unpack_from(data)
        return Frame(full=False, scall=scall, ts=ts16, ftype=VOICE, payload=bytes(data[4:]))
    if len(data) < FULL_HEADER.size:
        raise WireError(f"short full frame of {len(data)} bytes")
    scall, dcall, ts, oseq, iseq, ftype, csub = FULL_HEADER.unpack_from(data)
    frame = Frame(full=True, scall=scall & 0x7FFF, dcall=dcall & 0x7FFF,
                  retx=bool(dcall & RETX_BIT), ts=ts, oseq=oseq, iseq=iseq,
                  ftype=ftype, subclass=uncompress_subclass(csub),
                  payload=bytes(data[FULL_HEADER.size:]))
    if ftype == IAX:
        try:
            frame.ies = parse_ies(frame.payload)
        except WireError as exc:
            frame.ie_error = str(exc)
    return frame


def build_full(scall, dcall, ts, oseq, iseq, ftype, subclass, payload=b"", retx=False):
    header = FULL_HEADER.pack(FULL_BIT | (scall & 0x7FFF),
                              (dcall & 0x7FFF) | (RETX_BIT if retx else 0),
                              ts & 0xFFFFFFFF, oseq & 0xFF, iseq & 0xFF, ftype,
                              compress_subclass(subclass))
    return header + payload


def build_mini(scall, ts, payload):
    return MINI_HEADER.pack(scall & 0x7FFF, ts & 0xFFFF) + payload


def mark_retransmission(datagram):
    """The same datagram with the retransmission bit of the destination call number set."""
    return datagram[:2] + bytes([datagram[2] | 0x80]) + datagram[3:]


# Element builders; each returns the encoded element.

def ie_raw(ie_id, value):
    if len(value) > 255:
        raise WireError(f"element {ie_id} value of {len(value)} bytes is too long")
    return bytes([ie_id, len(value)]) + value


def ie_str(ie_id, text):
    return ie_raw(ie_id, text.encode("latin-1"))


def ie_u32(ie_id, value):
    return ie_raw(ie_id, struct.pack("!I", value & 0xFFFFFFFF))


def ie_u16(ie_id, value):
    return ie_raw(ie_id, struct.pack("!H", value & 0xFFFF))


def ie_u8(ie_id, value):
    return ie_raw(ie_id, bytes([value & 0xFF]))


def ie_empty(ie_id):
    return ie_raw(ie_id, b"")


def ie_addr(ie_id, host, port):
    value = struct.pack("<H", socket.AF_INET) + struct.pack("!H", port) + \
        socket.inet_aton(host) + bytes(8)
    return ie_raw(ie_id, value)


def read_addr(value):
    """(host, port) from an APPARENT ADDRESS value; the family is taken as IPv4 whatever it says."""
    if len(value) != 16:
        raise WireError("APPARENT ADDRESS must be 16 bytes")
    port = struct.unpack("!H", value[2:4])[0]
    return socket.inet_ntoa(value[4:8]), port


def datetime_value(tm):
    """The DATE TIME element's packed form of a time.struct_time (local time)."""
    return (((tm.tm_year - 2000) & 0x7F) << 25 | (tm.tm_mon & 0xF) << 21 |
            (tm.tm_mday & 0x1F) << 16 | (tm.tm_hour & 0x1F) << 11 |
            (tm.tm_min & 0x3F) << 5 | (tm.tm_sec // 2) & 0x1F)


# The log form.

_PLAIN = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
             b"._-+*#@:/!?()[]<>'\"~^&;|{}$")


def escape_text(value):
    """Texts in the log keep printable characters; anything else (blank, comma, '=', '%') becomes %XX."""
    return "".join(chr(b) if b in _PLAIN else f"%{b:02X}" for b in value)


def format_ie(ie_id, value):
    name, kind = IE_TABLE.get(ie_id, (f"IE{ie_id}", RAW))
    if kind == SECRET:
        return f"{name}=[len={len(value)}]"
    if kind in INT_SIZES:
        if len(value) == INT_SIZES[kind]:
            return f"{name}={int.from_bytes(value, 'big')}"
        return f"{name}=!bad-length-{len(value)}"
    if kind == ADDR:
        try:
            host, port = read_addr(value)
            return f"{name}={host}:{port}"
        except (WireError, OSError):
            return f"{name}=!bad-length-{len(value)}"
    if kind == STR:
        return f"{name}={escape_text(value)}"
    return f"{name}={value.hex()}"


def format_name(fmt):
    return FORMAT_NAMES.get(fmt, str(fmt))


def subclass_name(ftype, subclass):
    if ftype == IAX:
        return IAX_NAMES.get(subclass, str(subclass))
    if ftype == CONTROL:
        return CONTROL_NAMES.get(subclass, str(subclass))
    if ftype == VOICE:
        return format_name(subclass)
    if ftype == DTMF and 32 < subclass < 127:
        return escape_text(bytes([subclass]))
    return str(subclass)


def describe(frame, voice_format=None):
    """The fields of one log line for a frame (without direction and address).

    Full: scall= dcall= ts= oseq= iseq= type= sub= retx= then ies=K=V,... (IAX) or len=N.
    Mini: scall= ts= type=VOICE sub=<format of the call> len=N mini.
    """
    if not frame.full:
        fmt = format_name(voice_format) if voice_format else "?"
        return f"scall={frame.scall} ts={frame.ts} type=VOICE sub={fmt} len={len(frame.payload)} mini"
    head = (f"scall={frame.scall} dcall={frame.dcall} ts={frame.ts} oseq={frame.oseq} "
            f"iseq={frame.iseq} type={FRAME_TYPE_NAMES.get(frame.ftype, str(frame.ftype))} "
            f"sub={subclass_name(frame.ftype, frame.subclass)} retx={int(frame.retx)}")
    if frame.ftype == IAX:
        if frame.ie_error:
            return head + f" len={len(frame.payload)} ies=!malformed"
        return head + " ies=" + ",".join(format_ie(i, v) for i, v in frame.ies)
    return head + f" len={len(frame.payload)}"
