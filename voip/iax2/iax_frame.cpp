// Wire format: subclass compression, information elements, outgoing frames and the trace.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "iax_internal.h"

// Converts between frames in memory and bytes on the wire, and prints both directions for the
// trace. One table, kIeTable, serves the parser and the trace, so a new information element is
// described in a single row. The parser writes zero bytes into the payload to end texts in place,
// which overwrites the ids, so a received frame has to be traced before it is parsed. Outgoing
// elements are collected in a bounded IaxIeBuffer, and frames are single allocations tracked by
// g_live_frames and these counters, which IaxFrameNew and IaxFrameFree keep in step.
static int g_frames, g_frames_in, g_frames_out;
// Frames allocated now; a free is checked against this list by address alone, so a
// second free never reads the memory the first one released.
static IaxFrame *g_live_frames;

// Fits a subclass into one byte. Values below 0x80 go as they are; larger ones must be a single
// bit and are sent as 0x80 plus its exponent. So 4 stays 4, 256 becomes 0x88, and 384, which has
// two bits, gives -1.
int IaxCompressSubclass(int subclass) {
  if (subclass < 0) {
    IAX_DEBUG("Can't compress subclass %d\n", subclass);
    return -1;
  }
  if (subclass < 0x80) return subclass;
  // Starts at 7 because smaller powers were returned above, and ends at 30 because 1 << 31 does
  // not fit an int.
  for (int power = 7; power <= 30; power++) {
    if (subclass == (1 << power)) return 0x80 | power;
  }
  IAX_DEBUG("Can't compress subclass %d\n", subclass);
  return -1;
}

// The reverse step: 0x88 gives 1 << 8 = 256. The mask keeps the shift within 0 to 31, and shifting
// an unsigned 1 keeps exponent 31 from overflowing a signed shift.
int IaxUncompressSubclass(unsigned char byte) {
  if (byte & 0x80) return (int)(1u << (byte & 0x1f));
  return byte;
}

// Prints a value into out, which holds outlen bytes. len is the length from the wire, so a printer
// checks it before it reads a fixed number of bytes.
typedef void (*IaxDumpFn)(char *out, int outlen, const unsigned char *value, int len);

struct IaxIeInfo;
// Stores one received element of the row's kind in the parsed record.
typedef void (*IaxIeTakeFn)(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len);

// One element the stack knows: the trace's name and printer (none for the ids the trace
// does not name), and how the parser takes its value (none: skipped as unknown).
struct IaxIeInfo {
  int id;
  const char *name;
  IaxDumpFn dump;
  IaxIeTakeFn take;
  size_t field;  // offset of the filled field in IaxIes
  // Size of the field in memory, which may exceed the wire size: VERSION has 2 bytes on the wire
  // and fills a 4-byte field.
  size_t width;  // its size in bytes
  int size;      // the value's exact length on the wire, where it has one
  // Takes two %d, the expected and the actual length, except where size is 1: then one %d, the
  // actual length. SizeIsRight passes its arguments by that rule.
  const char *wrong_size;
};

static void TakeText(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len);
static void TakeNumber(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len);
static void TakeFlag(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len);
static void TakeFormat(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len);
static void TakeApparentAddress(IaxIes *ies, const IaxIeInfo *info, unsigned char *value,
                                int len);
static void TakeFirmwareData(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len);
static void TakeProvisioningVersion(IaxIes *ies, const IaxIeInfo *info, unsigned char *value,
                                    int len);

// Each of these macros supplies the tail of a row, from take to wrong_size. NUMBER(refresh, 2,
// text) becomes TakeNumber, the offset of refresh, its width 2, the wire size 2 and the text. They
// are undefined again below the table because their names are so general.
#define IES(f) offsetof(IaxIes, f), sizeof(((IaxIes *)nullptr)->f)
#define TEXT(f) TakeText, IES(f), 0, nullptr
#define NUMBER(f, size, text) TakeNumber, IES(f), size, text
#define FLAG(f) TakeFlag, IES(f), 0, nullptr
// Rows without an offset: the function itself knows which fields it fills.
#define SPECIAL(fn) fn, 0, 0, 0, nullptr
#define SIZED(fn, size, text) fn, 0, 0, size, text
#define SKIPPED nullptr, 0, 0, 0, nullptr

// Rows are found by id, so their order is free, but an id may appear once: the parser takes the
// first match while the trace prints every one. A row with a name but no printer is traced by
// length, which keeps passwords and MD5 answers out of the log. A row without a name is still
// parsed, and the trace shows it as unknown.
static const IaxIeInfo kIeTable[] = {
    {IAX_IE_CALLED_NUMBER, "CALLED NUMBER", IaxDumpString, TEXT(called_number)},
    {IAX_IE_CALLING_NUMBER, "CALLING NUMBER", IaxDumpString, TEXT(calling_number)},
    {IAX_IE_ANI, "ANI", IaxDumpString, TEXT(calling_ani)},
    {IAX_IE_CALLING_NAME, "CALLING NAME", IaxDumpString, TEXT(calling_name)},
    {IAX_IE_CALLED_CONTEXT, "CALLED CONTEXT", IaxDumpString, TEXT(called_context)},
    {IAX_IE_USERNAME, "USERNAME", IaxDumpString, TEXT(username)},
    {IAX_IE_PASSWORD, "PASSWORD", nullptr, TEXT(password)},
    {IAX_IE_CAPABILITY, "CAPABILITY", IaxDumpInt,
     NUMBER(capability, 4, "Expecting capability to be %d bytes long but was %d\n")},
    {IAX_IE_FORMAT, "FORMAT", IaxDumpInt, SPECIAL(TakeFormat)},
    {IAX_IE_LANGUAGE, "LANGUAGE", IaxDumpString, TEXT(language)},
    {IAX_IE_VERSION, "VERSION", IaxDumpShort,
     NUMBER(version, 2, "Expecting version to be %d bytes long but was %d\n")},
    {IAX_IE_ADSICPE, "ADSICPE", IaxDumpShort,
     NUMBER(adsicpe, 2, "Expecting adsicpe to be %d bytes long but was %d\n")},
    {IAX_IE_DNID, "DNID", IaxDumpString, TEXT(dnid)},
    {IAX_IE_AUTHMETHODS, "AUTHMETHODS", IaxDumpShort,
     NUMBER(authmethods, 2, "Expecting authmethods to be %d bytes long but was %d\n")},
    {IAX_IE_CHALLENGE, "CHALLENGE", IaxDumpString, TEXT(challenge)},
    {IAX_IE_MD5_RESULT, "MD5 RESULT", nullptr, TEXT(md5_result)},
    {IAX_IE_RSA_RESULT, "RSA RESULT", IaxDumpString, TEXT(rsa_result)},
    {IAX_IE_APPARENT_ADDRESS, "APPARENT ADDRESS", IaxDumpAddr,
     SIZED(TakeApparentAddress, 16,
           "Expecting apparent address to be %d bytes long but was %d\n")},
    {IAX_IE_REFRESH, "REFRESH", IaxDumpShort,
     NUMBER(refresh, 2, "Expecting refresh to be %d bytes long but was %d\n")},
    {IAX_IE_DIALPLAN_STATUS, "DIALPLAN STATUS", IaxDumpShort,
     NUMBER(dpstatus, 2, "Expecting dpstatus to be %d bytes long but was %d\n")},
    {IAX_IE_CALL_NUMBER, "CALL NUMBER", IaxDumpShort,
     NUMBER(callno, 2, "Expecting callno to be %d bytes long but was %d\n")},
    {IAX_IE_CAUSE, "CAUSE", IaxDumpString, TEXT(cause)},
    {IAX_IE_UNKNOWN_IAX_CMD, "UNKNOWN IAX CMD", IaxDumpByte,
     NUMBER(iax_unknown, 1, "Expected single byte Unknown command, but was %d long\n")},
    {IAX_IE_MESSAGE_COUNT, "MESSAGE COUNT", IaxDumpShort,
     NUMBER(msgcount, 2, "Expecting msgcount to be %d bytes long but was %d\n")},
    {IAX_IE_AUTO_ANSWER_REQ, "AUTO ANSWER REQ", nullptr, FLAG(autoanswer)},
    {IAX_IE_HOLD_MUSIC, nullptr, nullptr, FLAG(musiconhold)},
    {IAX_IE_TRANSFER_ID, "TRANSFER ID", IaxDumpInt,
     NUMBER(transferid, 4, "Expecting transferid to be %d bytes long but was %d\n")},
    {IAX_IE_REFERRING_DNIS, "REFERRING DNIS", IaxDumpString, TEXT(rdnis)},
    {IAX_IE_PROVISIONING, "PROVISIONING", IaxDumpProvisioning, SKIPPED},
    {IAX_IE_AES_PROVISIONING, "AES PROVISIONG", nullptr, SKIPPED},
    {IAX_IE_DATE_TIME, "DATE TIME", IaxDumpInt,
     NUMBER(datetime, 4, "Expecting date/time to be %d bytes long but was %d\n")},
    {IAX_IE_DEVICE_TYPE, "DEVICE TYPE", IaxDumpString, TEXT(devicetype)},
    {IAX_IE_SERVICE_IDENT, "SERVICE IDENT", IaxDumpString, TEXT(serviceident)},
    {IAX_IE_FIRMWARE_VER, "FIRMWARE VER", IaxDumpShort,
     NUMBER(firmwarever, 2, "Expecting firmwarever to be %d bytes long but was %d\n")},
    {IAX_IE_FW_BLOCK_DESC, "FW BLOCK DESC", IaxDumpInt,
     NUMBER(fwdesc, 4, "Expected block desc to be %d bytes long but was %d\n")},
    {IAX_IE_FW_BLOCK_DATA, "FW BLOCK DATA", nullptr, SPECIAL(TakeFirmwareData)},
    {IAX_IE_PROVISIONING_VER, "PROVISIONG VER", IaxDumpInt,
     SIZED(TakeProvisioningVersion, 4,
           "Expected provisioning version to be %d bytes long but was %d\n")},
    {IAX_IE_CALLING_PRESNTN, "CALLING PRESNTN", IaxDumpByte,
     NUMBER(calling_pres, 1, "Expected single byte callingpres, but was %d long\n")},
    {IAX_IE_CALLING_TYPEOFNUM, "CALLING TYPEOFNUM", IaxDumpByte,
     NUMBER(calling_ton, 1, "Expected single byte callington, but was %d long\n")},
    {IAX_IE_CALLING_TRANSITNET, "CALLING TRANSITNET", IaxDumpShort,
     NUMBER(calling_tns, 2, "Expecting callingtns to be %d bytes long but was %d\n")},
    {IAX_IE_SAMPLINGRATE, "SAMPLINGRATE", IaxDumpSamplingRate,
     NUMBER(samprate, 2, "Expecting samplingrate to be %d bytes long but was %d\n")},
    {IAX_IE_CAUSECODE, nullptr, nullptr,
     NUMBER(causecode, 1, "Expecting causecode to be single byte but was %d\n")},
    {IAX_IE_RR_JITTER, nullptr, nullptr,
     NUMBER(rr_jitter, 4, "Expected jitter rr to be %d bytes long but was %d\n")},
    {IAX_IE_RR_LOSS, nullptr, nullptr,
     NUMBER(rr_loss, 4, "Expected loss rr to be %d bytes long but was %d\n")},
    {IAX_IE_RR_PACKETS, nullptr, nullptr,
     NUMBER(rr_pkts, 4, "Expected packets rr to be %d bytes long but was %d\n")},
    {IAX_IE_RR_DELAY, nullptr, nullptr,
     NUMBER(rr_delay, 2, "Expected delay rr to be %d bytes long but was %d\n")},
    {IAX_IE_RR_DROPPED, nullptr, nullptr,
     NUMBER(rr_dropped, 4, "Expected dropped rr to be %d bytes long but was %d\n")},
    {IAX_IE_RR_OOO, nullptr, nullptr,
     NUMBER(rr_ooo, 4, "Expected ooo rr to be %d bytes long but was %d\n")},
};

#undef IES
#undef TEXT
#undef NUMBER
#undef FLAG
#undef SPECIAL
#undef SIZED
#undef SKIPPED

static const IaxIeInfo *IaxIeFind(int id) {
  for (const IaxIeInfo &info : kIeTable) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

// Also covers rows that exist but have no name, so the result can be passed to %s directly.
const char *IaxIeName(int id) {
  const IaxIeInfo *info = IaxIeFind(id);
  return info && info->name ? info->name : "Unknown IE";
}

// Value printers.
// A peer's text must not add lines of its choosing to the trace.
void IaxDumpString(char *out, int outlen, const unsigned char *value, int len) {
  // A negative outlen would turn into a huge size in the cast below.
  if (outlen <= 0) return;
  IaxEscapeText(out, (size_t)outlen, (const char *)value, len > 0 ? (size_t)len : 0);
}


// The length is tested before the read, because IaxGetU32 needs four bytes whatever the peer
// declared. The short and byte printers follow the same pattern.
void IaxDumpInt(char *out, int outlen, const unsigned char *value, int len) {
  if (len == 4)
    snprintf(out, (size_t)outlen, "%lu", (unsigned long)IaxGetU32(value));
  else
    snprintf(out, (size_t)outlen, "Invalid INT");
}

void IaxDumpShort(char *out, int outlen, const unsigned char *value, int len) {
  if (len == 2)
    snprintf(out, (size_t)outlen, "%d", (int)IaxGetU16(value));
  else
    snprintf(out, (size_t)outlen, "Invalid SHORT");
}

void IaxDumpByte(char *out, int outlen, const unsigned char *value, int len) {
  if (len == 1)
    snprintf(out, (size_t)outlen, "%d", (int)value[0]);
  else
    snprintf(out, (size_t)outlen, "Invalid BYTE");
}

// Reads the layout that IaxIeAppendAddr writes: family in bytes 0 and 1, port in 2 and 3, IPv4
// address in 4 to 7, then padding. Port bytes 0x11 0xd9 print as 4569.
void IaxDumpAddr(char *out, int outlen, const unsigned char *value, int len) {
  if (len != 16) {
    snprintf(out, (size_t)outlen, "Invalid Address");
    return;
  }
  snprintf(out, (size_t)outlen, "IPV4 %u.%u.%u.%u:%d", value[4], value[5], value[6], value[7],
           (int)IaxGetU16(value + 2));
}

// Bit i selects kRates[i]. Each name starts with a comma, so the first comma is skipped at the
// end: bits 0x0005 collect ",8khz,16khz" and print "8khz,16khz". Bits above 5 are ignored.
void IaxDumpSamplingRate(char *out, int outlen, const unsigned char *value, int len) {
  static const char *const kRates[] = {",8khz", ",11.025khz", ",16khz",
                                       ",22.05khz", ",44.1khz", ",48khz"};
  if (len != 2) {
    snprintf(out, (size_t)outlen, "Invalid SHORT");
    return;
  }
  uint16_t bits = IaxGetU16(value);
  char text[128] = "";
  for (int i = 0; i < 6; i++) {
    if (bits & (1 << i)) strncat(text, kRates[i], sizeof(text) - strlen(text) - 1);
  }
  if (!text[0])
    snprintf(out, (size_t)outlen, "None specified!\n");
  else
    snprintf(out, (size_t)outlen, "%s", text + 1);
}

// The value is itself a list of id, length and data. Only the ids are listed; the data is skipped.
void IaxDumpProvisioning(char *out, int outlen, const unsigned char *value, int len) {
  int used = snprintf(out, (size_t)outlen, "\n");
  int pos = 0;
  // snprintf returns the length it wanted to write, so used can pass outlen once the text is cut.
  // Testing it here keeps outlen - used positive in the calls below.
  while (pos + 2 <= len && used < outlen) {
    int id = value[pos];
    int ielen = value[pos + 1];
    // With 5 bytes left an inner length of 3 just fits (3 + 2 = 5); 4 would run past the end and
    // stops the listing.
    if (ielen + 2 > len - pos) {
      snprintf(out + used, (size_t)(outlen - used),
               "Total Prov IE length of %d bytes exceeds remaining prov frame length of %d "
               "bytes\n",
               ielen + 2, len - pos);
      return;
    }
    used += snprintf(out + used, (size_t)(outlen - used),
                     "       Unknown Prov IE %03d  : Present\n", id);
    pos += ielen + 2;
  }
}

// Element builder.
int IaxIeAppendRaw(IaxIeBuffer *ied, unsigned char id, const void *data, int datalen) {
  // An element takes its data plus two bytes for id and length, and the length byte limits the
  // data to 255. The check comes before any write, so a refused element leaves the buffer as it
  // was and later ones can still be added.
  int left = IAX_IE_BUFFER_SIZE - ied->pos;
  if (datalen < 0 || datalen > 255 || 2 + datalen > left) {
    IaxError("Out of space for ie '%s' (%d), need %d have %d\n", IaxIeName(id), id, datalen,
             left);
    return -1;
  }
  ied->buf[ied->pos++] = id;
  ied->buf[ied->pos++] = (unsigned char)datalen;
  // IaxIeAppendEmpty passes a null pointer with length 0, which must not reach memcpy.
  if (datalen) memcpy(ied->buf + ied->pos, data, (size_t)datalen);
  ied->pos += datalen;
  return 0;
}

// The zero byte is not sent; the receiving parser ends the text itself. A string over 255 bytes is
// refused, not cut. str must not be null.
int IaxIeAppendStr(IaxIeBuffer *ied, unsigned char id, const char *str) {
  return IaxIeAppendRaw(ied, id, str, (int)strlen(str));
}

// Shifts put the high byte first on any host: 256 goes out as 00 00 01 00.
int IaxIeAppendInt(IaxIeBuffer *ied, unsigned char id, uint32_t value) {
  unsigned char b[4] = {(unsigned char)(value >> 24), (unsigned char)(value >> 16),
                        (unsigned char)(value >> 8), (unsigned char)value};
  return IaxIeAppendRaw(ied, id, b, 4);
}

int IaxIeAppendShort(IaxIeBuffer *ied, unsigned char id, uint16_t value) {
  unsigned char b[2] = {(unsigned char)(value >> 8), (unsigned char)value};
  return IaxIeAppendRaw(ied, id, b, 2);
}

int IaxIeAppendByte(IaxIeBuffer *ied, unsigned char id, uint8_t value) {
  return IaxIeAppendRaw(ied, id, &value, 1);
}

// Port and address are already in network order inside sockaddr_in and are copied unchanged. The
// remaining 8 bytes stay zero and bring the value to the 16 bytes that TakeApparentAddress
// requires.
int IaxIeAppendAddr(IaxIeBuffer *ied, unsigned char id, const struct sockaddr_in *sin) {
  unsigned char b[16] = {0};
  b[0] = AF_INET & 0xff;  // the family travels low byte first
  b[1] = (AF_INET >> 8) & 0xff;
  memcpy(b + 2, &sin->sin_port, 2);
  memcpy(b + 4, &sin->sin_addr, 4);
  return IaxIeAppendRaw(ied, id, b, 16);
}

int IaxIeAppendEmpty(IaxIeBuffer *ied, unsigned char id) {
  return IaxIeAppendRaw(ied, id, nullptr, 0);
}

// Element parser.
static uint32_t ReadNumber(const unsigned char *p, int len) {
  // Callers check the size first, so len is 4, 2 or 1 here and p[0] stands for the one-byte case.
  return len == 4 ? IaxGetU32(p) : len == 2 ? IaxGetU16(p) : p[0];
}

// A wrongly sized element is reported and otherwise left out; the single-byte texts name
// only the length.
static int SizeIsRight(const IaxIeInfo *info, int len) {
  if (len == info->size) return 1;
  if (info->size == 1)
    IaxError(info->wrong_size, len);
  else
    IaxError(info->wrong_size, info->size, len);
  return 0;
}

// Stores a pointer into the payload, not a copy. The text is not terminated yet: IaxParseIes does
// that when it reaches the next element or the end. The field must be a const char pointer.
static void TakeText(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int) {
  const char *text = (const char *)value;
  memcpy((unsigned char *)ies + info->field, &text, sizeof(text));
}

// The value is widened without sign, so one- and two-byte elements give 0 to 65535 and cannot be
// confused with the -1 that marks an absent element.
static void TakeNumber(IaxIes *ies, const IaxIeInfo *info, unsigned char *value, int len) {
  if (!SizeIsRight(info, len)) return;
  uint32_t v = ReadNumber(value, len);
  unsigned char *field = (unsigned char *)ies + info->field;
  // The width of the field, not the wire size, decides how much is stored. Going through a
  // variable of that width keeps the copy right on either byte order.
  if (info->width == 1) {
    uint8_t b = (uint8_t)v;
    memcpy(field, &b, 1);
  } else if (info->width == 2) {
    uint16_t w = (uint16_t)v;
    memcpy(field, &w, 2);
  } else {
    memcpy(field, &v, 4);
  }
}

// The element's presence is the whole message, so its value and length are ignored. The field must
// be an int32_t.
static void TakeFlag(IaxIes *ies, const IaxIeInfo *info, unsigned char *, int) {
  int32_t one = 1;
  memcpy((unsigned char *)ies + info->field, &one, sizeof(one));
}

// The format is also written to standard error every time it is met.
static void TakeFormat(IaxIes *ies, const IaxIeInfo *, unsigned char *value, int len) {
  // After a wrong length format keeps its earlier value, normally the 0 from SetDefaults, which
  // IaxHandleAccept answers with a REJECT.
  if (len != 4) {
    fprintf(stderr, "****** Expecting format to be %d bytes long but was %d\n", 4, len);
    IaxError("Expecting format to be %d bytes long but was %d\n", 4, len);
  } else {
    ies->format = IaxGetU32(value);
  }
  fprintf(stderr, "*********** setting IAX_IE_FORMAT =%d\n", (int)ies->format);
  fflush(stderr);
}

// Its port and address are read from fixed offsets: a shorter value is not one.
static void TakeApparentAddress(IaxIes *ies, const IaxIeInfo *info, unsigned char *value,
                                int len) {
  if (SizeIsRight(info, len)) ies->apparent_addr = value;
}

// Firmware data may contain zero bytes, so unlike a text it needs its length stored beside the
// pointer.
static void TakeFirmwareData(IaxIes *ies, const IaxIeInfo *, unsigned char *value, int len) {
  ies->fwdata = value;
  ies->fwdatalen = len;
}

static void TakeProvisioningVersion(IaxIes *ies, const IaxIeInfo *info, unsigned char *value,
                                    int len) {
  if (!SizeIsRight(info, len)) return;
  // A separate flag, because a version of 0 is otherwise indistinguishable from no version at all.
  ies->provverpres = 1;
  ies->provver = IaxGetU32(value);
}

// An unknown element is reported and skipped, so one new to this stack does not spoil the rest of
// the frame.
static void IgnoreElement(int id, int len) {
  char line[256];
  snprintf(line, sizeof(line), "Ignoring unknown information element '%s' (%d) of length %d\n",
           IaxIeName(id), id, len);
  IaxOutput(line);
}

// Zero or null means absent for most fields. Where 0 could be a real value the mark is -1, and
// samprate starts as 1, the bit for 8 kHz.
static void SetDefaults(IaxIes *ies) {
  memset(ies, 0, sizeof(*ies));
  ies->calling_ton = -1;
  ies->calling_tns = -1;
  ies->calling_pres = -1;
  ies->msgcount = -1;
  ies->firmwarever = -1;
  ies->samprate = 1;
}

// Works inside data and needs one writable byte behind datalen for the last terminator. For 06 03
// 'b' 'o' 'b' 13 02 00 3c, username points at offset 2; the id 13 at offset 5 is then zeroed,
// which ends "bob", and refresh becomes 60. On -1 the elements before the bad one may already be
// in ies.
int IaxParseIes(IaxIes *ies, unsigned char *data, int datalen) {
  SetDefaults(ies);
  while (datalen >= 2) {
    int id = data[0];
    int len = data[1];
    // The length may cover what is left after the two header bytes: with 6 bytes remaining, 4 is
    // accepted and 5 is not.
    if (len > datalen - 2) {
      IaxError("Information element length exceeds message size\n");
      return -1;
    }
    const IaxIeInfo *info = IaxIeFind(id);
    if (info && info->take)
      info->take(ies, info, data + 2, len);
    else
      IgnoreElement(id, len);
    // Zeroing this id byte terminates the text of the element before it.
    data[0] = 0;
    // Consumes header and value together. A single byte left at the end cannot be an element and
    // is reported below.
    datalen -= len + 2;
    data += len + 2;
  }
  *data = 0;
  if (datalen) {
    IaxError("Invalid information element contents, strange boundary\n");
    return -1;
  }
  return 0;
}

// Trace.
static const char *const kFrameTypes[] = {"(0?)",    "DTMF   ", "VOICE  ", "VIDEO  ",
                                          "CONTROL", "NULL   ", "IAX    ", "TEXT   ",
                                          "IMAGE  "};
// Indexed by the IAX_CMD values, so the order must follow that enum without gaps. IaxShowFrame
// takes its bound from the array size and prints commands beyond it as numbers.
static const char *const kIaxCommands[] = {
    "(0?)",    "NEW    ", "PING   ", "PONG   ", "ACK    ", "HANGUP ", "REJECT ", "ACCEPT ",
    "AUTHREQ", "AUTHREP", "INVAL  ", "LAGRQ  ", "LAGRP  ", "REGREQ ", "REGAUTH", "REGACK ",
    "REGREJ ", "REGREL ", "VNAK   ", "DPREQ  ", "DPREP  ", "DIAL   ", "TXREQ  ", "TXCNT  ",
    "TXACC  ", "TXREADY", "TXREL  ", "TXREJ  ", "QUELCH ", "UNQULCH", "POKE",    "PAGE",
    "MWI",     "UNSUPPORTED", "TRANSFER", "PROVISION", "FWDOWNLD", "FWDATA"};
static const char *const kControls[] = {"(0?)",    "HANGUP ", "RING   ", "RINGING",
                                        "ANSWER ", "BUSY   ", "TKOFFHK ", "OFFHOOK"};

// Walks the elements as the parser does but changes nothing. An element that overruns the frame
// ends the listing with a message.
void IaxDumpIes(const unsigned char *iedata, int len) {
  if (len < 2) return;
  char line[1024];
  char value[960];
  while (len > 2) {
    int id = iedata[0];
    int ielen = iedata[1];
    if (ielen + 2 > len) {
      snprintf(line, sizeof(line),
               "Total IE length of %d bytes exceeds remaining frame length of %d bytes\n",
               ielen + 2, len);
      IaxOutput(line);
      return;
    }
    int found = 0;
    for (const IaxIeInfo &info : kIeTable) {
      // Rows without a name are passed over here and so end up in the unknown line below.
      if (info.id != id || !info.name) continue;
      found = 1;
      if (info.dump) {
        info.dump(value, sizeof(value), iedata + 2, ielen);
      } else if (ielen) {
        // The secret and the MD5 answer are shown by length only.
        snprintf(value, sizeof(value), "%d bytes", ielen);
      } else {
        snprintf(value, sizeof(value), "Present");
      }
      // The name column is exactly 15 characters: shorter names are padded and longer ones cut.
      // With a value of at most 959 characters the whole row fits into line.
      snprintf(line, sizeof(line), "   %-15.15s : %s\n", info.name, value);
      IaxOutput(line);
    }
    if (!found) {
      snprintf(line, sizeof(line), "   Unknown IE %03d  : Present\n", id);
      IaxOutput(line);
    }
    iedata += 2 + ielen;
    len -= 2 + ielen;
  }
  IaxOutput("\n");
}

// Takes either a frame, whose datagram is used, or the raw header in fhi; with neither it prints
// nothing. The header must have its full length, and datalen counts the bytes behind it.
void IaxShowFrame(const IaxFrame *f, const unsigned char *fhi, int rx,
                  const struct sockaddr_in *sin, int datalen) {
  const unsigned char *h = fhi;
  if (f) h = f->datagram;
  if (!h) return;
  char retries[20];
  // A frame being sent shows its retry count. Otherwise only the retransmission bit is known, the
  // top bit of the destination call number, so the trace shows Yes or No.
  if (f && !rx)
    snprintf(retries, sizeof(retries), "%03d", f->retries);
  else
    snprintf(retries, sizeof(retries), "%s", (h[2] & 0x80) ? "Yes" : " No");
  int type = h[10];
  // This is the compressed byte from the wire, so a voice frame in format 256 is shown as 136.
  int csub = h[11];
  char typebuf[20];
  const char *typestr = typebuf;
  // The type byte can be anything a peer sends, so it is checked against the table. HTML and CNG
  // lie beyond its end and print as "(9?)" and "(10?)".
  if (type < (int)(sizeof(kFrameTypes) / sizeof(kFrameTypes[0])))
    typestr = kFrameTypes[type];
  else
    snprintf(typebuf, sizeof(typebuf), "(%d?)", type);
  char subbuf[40];
  const char *substr = subbuf;
  if (type == IAX_FRAME_DTMF) {
    snprintf(subbuf, sizeof(subbuf), "%c", csub);
  } else if (type == IAX_FRAME_IAX) {
    if (csub > 0 && csub < (int)(sizeof(kIaxCommands) / sizeof(kIaxCommands[0])))
      substr = kIaxCommands[csub];
    else
      snprintf(subbuf, sizeof(subbuf), csub == 0 ? "(0?)" : "(%d?)", csub);
  } else if (type == IAX_FRAME_CONTROL) {
    if (csub > 0 && csub < (int)(sizeof(kControls) / sizeof(kControls[0])))
      substr = kControls[csub];
    else
      snprintf(subbuf, sizeof(subbuf), csub == 0 ? "(0?)" : "(%d?)", csub);
  } else {
    snprintf(subbuf, sizeof(subbuf), "%d", csub);
  }
  char line[256];
  snprintf(line, sizeof(line),
           "%s-Frame Retry[%s] -- OSeqno: %3.3d ISeqno: %3.3d Type: %s Subclass: %s\n",
           rx ? "Rx" : "Tx", retries, h[8], h[9], typestr, substr);
  IaxOutput(line);
  char addr[20];
  // The address is in network order, so its bytes read from left to right on any host.
  const unsigned char *a = (const unsigned char *)&sin->sin_addr;
  snprintf(addr, sizeof(addr), "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  // Call numbers have 15 bits. The mask removes the flag above each, so 0x8001 prints as 00001.
  snprintf(line, sizeof(line), "   Timestamp: %05lums  SCall: %5.5d  DCall: %5.5d [%s:%d]\n",
           (unsigned long)IaxGetU32(h + 4), IaxGetU16(h) & 0x7fff, IaxGetU16(h + 2) & 0x7fff, addr,
           ntohs(sin->sin_port));
  IaxOutput(line);
  // Other frame types carry media, text or nothing here, not elements.
  if (type == IAX_FRAME_IAX) IaxDumpIes(h + IAX_FULL_HEADER, datalen);
}

// Outgoing frames.
IaxFrame *IaxFrameNew(int direction, int datalen) {
  // A negative length counts as an empty payload, so the size below cannot wrap.
  if (datalen < 0) datalen = 0;
  // Header structure, headroom and payload are one zeroed block: a single free releases it all,
  // and IAX_HEADROOM bytes lie directly before the payload.
  IaxFrame *f = (IaxFrame *)calloc(1, sizeof(IaxFrame) + IAX_HEADROOM + (size_t)datalen);
  if (!f) return nullptr;
  f->direction = direction;
  f->room = (size_t)datalen;
  f->payload = (unsigned char *)(f + 1) + IAX_HEADROOM;
  f->live_next = g_live_frames;
  g_live_frames = f;
  g_frames++;
  // Every direction other than IAX_DIR_IN counts as outgoing. IaxFrameFree repeats this test, so
  // direction must not change while the frame lives or the two counters drift apart.
  if (direction == IAX_DIR_IN)
    g_frames_in++;
  else
    g_frames_out++;
  return f;
}

void IaxFrameFree(IaxFrame *f) {
  // pp points at the link that leads to f, so the head of the list and a later entry are unlinked
  // the same way. A null f matches nothing and ends in the error below.
  IaxFrame **pp = &g_live_frames;
  while (*pp && *pp != f) pp = &(*pp)->live_next;
  if (!*pp) {
    IaxError("Attempt to double free frame detected\n");
    return;
  }
  *pp = f->live_next;
  // direction is read here, after the list has shown that the frame is still allocated.
  if (f->direction == IAX_DIR_IN)
    g_frames_in--;
  else
    g_frames_out--;
  g_frames--;
  f->direction = 0;
  free(f);
}

// Copies the payload, so desc->data may lie on the caller's stack, as it does in GiveUpCall.
// desc->datalen must not exceed the length given to IaxFrameNew. With null data the payload keeps
// its zero bytes.
void IaxFrameWrap(IaxFrame *f, const IaxFrameDesc *desc) {
  f->af.frametype = desc->frametype;
  f->af.subclass = desc->subclass;
  f->af.datalen = desc->datalen;
  f->af.samples = desc->samples;
  f->af.data = f->payload;
  if (desc->datalen > 0 && desc->data) memcpy(f->payload, desc->data, (size_t)desc->datalen);
}

// Frames allocated and not yet freed; the incoming and outgoing counts add up to this one.
int IaxFrameCount(void) { return g_frames; }
int IaxFrameCountIn(void) { return g_frames_in; }
int IaxFrameCountOut(void) { return g_frames_out; }
