// The IAX2 protocol stack: one UDP socket, sessions, frames and information elements,
// reliable delivery, calls, registration and transfer. It has no thread and no lock:
// every entry point runs under the engine's lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform.h"

// Frame types.
enum {
  IAX_FRAME_DTMF = 1,
  IAX_FRAME_VOICE = 2,
  IAX_FRAME_VIDEO = 3,
  IAX_FRAME_CONTROL = 4,
  IAX_FRAME_NULL = 5,
  IAX_FRAME_IAX = 6,
  IAX_FRAME_TEXT = 7,
  IAX_FRAME_IMAGE = 8,
  IAX_FRAME_HTML = 9,
  IAX_FRAME_CNG = 10,
};

enum {
  IAX_CONTROL_HANGUP = 1,
  IAX_CONTROL_RING = 2,
  IAX_CONTROL_RINGING = 3,
  IAX_CONTROL_ANSWER = 4,
  IAX_CONTROL_BUSY = 5,
  IAX_CONTROL_TAKEOFFHOOK = 6,
  IAX_CONTROL_OFFHOOK = 7,
  IAX_CONTROL_CONGESTION = 8,
};

enum {
  IAX_CMD_NEW = 1,
  IAX_CMD_PING = 2,
  IAX_CMD_PONG = 3,
  IAX_CMD_ACK = 4,
  IAX_CMD_HANGUP = 5,
  IAX_CMD_REJECT = 6,
  IAX_CMD_ACCEPT = 7,
  IAX_CMD_AUTHREQ = 8,
  IAX_CMD_AUTHREP = 9,
  IAX_CMD_INVAL = 10,
  IAX_CMD_LAGRQ = 11,
  IAX_CMD_LAGRP = 12,
  IAX_CMD_REGREQ = 13,
  IAX_CMD_REGAUTH = 14,
  IAX_CMD_REGACK = 15,
  IAX_CMD_REGREJ = 16,
  IAX_CMD_REGREL = 17,
  IAX_CMD_VNAK = 18,
  IAX_CMD_DPREQ = 19,
  IAX_CMD_DPREP = 20,
  IAX_CMD_DIAL = 21,
  IAX_CMD_TXREQ = 22,
  IAX_CMD_TXCNT = 23,
  IAX_CMD_TXACC = 24,
  IAX_CMD_TXREADY = 25,
  IAX_CMD_TXREL = 26,
  IAX_CMD_TXREJ = 27,
  IAX_CMD_QUELCH = 28,
  IAX_CMD_UNQUELCH = 29,
  IAX_CMD_POKE = 30,
  IAX_CMD_PAGE = 31,
  IAX_CMD_MWI = 32,
  IAX_CMD_UNSUPPORTED = 33,
  IAX_CMD_TRANSFER = 34,
  IAX_CMD_PROVISION = 35,
  IAX_CMD_FWDOWNLD = 36,
  IAX_CMD_FWDATA = 37,
};

enum {
  IAX_HTML_URL = 1,
  IAX_HTML_LDCOMPLETE = 16,
  IAX_HTML_LINKURL = 18,
  IAX_HTML_UNLINK = 19,
  IAX_HTML_LINKREJECT = 20,
};

// Media format bits: voice subclasses and the FORMAT and CAPABILITY values.
enum {
  IAX_FORMAT_G723_1 = 1,
  IAX_FORMAT_GSM = 2,
  IAX_FORMAT_ULAW = 4,
  IAX_FORMAT_ALAW = 8,
  IAX_FORMAT_G726 = 16,
  IAX_FORMAT_ADPCM = 32,
  IAX_FORMAT_SLINEAR = 64,
  IAX_FORMAT_LPC10 = 128,
  IAX_FORMAT_G729A = 256,
  IAX_FORMAT_SPEEX = 512,
  IAX_FORMAT_ILBC = 1024,
};

enum {
  IAX_IE_CALLED_NUMBER = 1,
  IAX_IE_CALLING_NUMBER = 2,
  IAX_IE_ANI = 3,
  IAX_IE_CALLING_NAME = 4,
  IAX_IE_CALLED_CONTEXT = 5,
  IAX_IE_USERNAME = 6,
  IAX_IE_PASSWORD = 7,
  IAX_IE_CAPABILITY = 8,
  IAX_IE_FORMAT = 9,
  IAX_IE_LANGUAGE = 10,
  IAX_IE_VERSION = 11,
  IAX_IE_ADSICPE = 12,
  IAX_IE_DNID = 13,
  IAX_IE_AUTHMETHODS = 14,
  IAX_IE_CHALLENGE = 15,
  IAX_IE_MD5_RESULT = 16,
  IAX_IE_RSA_RESULT = 17,
  IAX_IE_APPARENT_ADDRESS = 18,
  IAX_IE_REFRESH = 19,
  IAX_IE_DIALPLAN_STATUS = 20,
  IAX_IE_CALL_NUMBER = 21,
  IAX_IE_CAUSE = 22,
  IAX_IE_UNKNOWN_IAX_CMD = 23,
  IAX_IE_MESSAGE_COUNT = 24,
  IAX_IE_AUTO_ANSWER_REQ = 25,
  IAX_IE_HOLD_MUSIC = 26,
  IAX_IE_TRANSFER_ID = 27,
  IAX_IE_REFERRING_DNIS = 28,
  IAX_IE_PROVISIONING = 29,
  IAX_IE_AES_PROVISIONING = 30,
  IAX_IE_DATE_TIME = 31,
  IAX_IE_DEVICE_TYPE = 32,
  IAX_IE_SERVICE_IDENT = 33,
  IAX_IE_FIRMWARE_VER = 34,
  IAX_IE_FW_BLOCK_DESC = 35,
  IAX_IE_FW_BLOCK_DATA = 36,
  IAX_IE_PROVISIONING_VER = 37,
  IAX_IE_CALLING_PRESNTN = 38,
  IAX_IE_CALLING_TYPEOFNUM = 39,
  IAX_IE_CALLING_TRANSITNET = 40,
  IAX_IE_SAMPLINGRATE = 41,
  IAX_IE_CAUSECODE = 42,
  IAX_IE_RR_JITTER = 64,
  IAX_IE_RR_LOSS = 65,
  IAX_IE_RR_PACKETS = 66,
  IAX_IE_RR_DELAY = 67,
  IAX_IE_RR_DROPPED = 68,
  IAX_IE_RR_OOO = 69,
};

// AUTHMETHODS bits.
enum { IAX_AUTH_PLAINTEXT = 1, IAX_AUTH_MD5 = 2, IAX_AUTH_RSA = 4 };

enum { IAX_DEFAULT_PORT = 4569, IAX_MAX_RETRIES = 10 };

// The engine's clock: seconds and microseconds (millisecond resolution).
struct IaxTimeVal {
  int32_t sec;
  int32_t usec;
};
typedef int (*IaxClockFn)(IaxTimeVal *now, void *unused);

// Datagram functions with the shape of sendto and recvfrom.
typedef int (*IaxSendFn)(PlatSocket s, const void *buf, int len, int flags,
                         const struct sockaddr *to, int tolen);
typedef int (*IaxRecvFn)(PlatSocket s, void *buf, int len, int flags, struct sockaddr *from,
                         int *fromlen);
typedef void (*IaxOutputFn)(const char *text);
// Decides whether a NEW from an address may open a call: nullptr lets it in, otherwise
// the cause of the REJECT that answers it.
typedef const char *(*IaxCallScreenFn)(const struct sockaddr_in *from);

struct IaxNetStat {
  int32_t jitter;
  int32_t losspct;
  int32_t losscnt;
  int32_t packets;
  int32_t delay;
  int32_t dropped;
  int32_t ooo;
};

// The parsed elements of one received frame; texts point into the event's own payload.
struct IaxIes {
  const char *called_number;
  const char *calling_number;
  const char *calling_ani;
  const char *calling_name;
  int32_t calling_ton;
  int32_t calling_tns;
  int32_t calling_pres;
  const char *called_context;
  const char *username;
  const char *password;
  uint32_t capability;
  uint32_t format;
  const char *language;
  int32_t version;
  int32_t adsicpe;
  const char *dnid;
  const char *rdnis;
  int32_t authmethods;
  const char *challenge;
  const char *md5_result;
  const char *rsa_result;
  const unsigned char *apparent_addr;
  uint16_t refresh;
  uint16_t dpstatus;
  uint16_t callno;
  const char *cause;
  uint8_t causecode;
  uint8_t iax_unknown;
  int32_t msgcount;
  int32_t autoanswer;
  int32_t musiconhold;
  uint32_t transferid;
  uint32_t datetime;
  const char *devicetype;
  const char *serviceident;
  int32_t firmwarever;
  uint32_t fwdesc;
  const unsigned char *fwdata;
  int32_t fwdatalen;
  uint32_t provver;
  uint16_t samprate;
  int32_t provverpres;
  uint32_t rr_jitter;
  uint32_t rr_loss;
  uint32_t rr_pkts;
  uint16_t rr_delay;
  uint32_t rr_dropped;
  uint32_t rr_ooo;
};

enum IaxEventType {
  IAX_EV_NEW = 0,
  IAX_EV_ACCEPT = 1,
  IAX_EV_HANGUP = 2,
  IAX_EV_REJECT = 3,
  IAX_EV_VOICE = 4,
  IAX_EV_DTMF = 5,
  IAX_EV_TIMEOUT = 6,
  IAX_EV_LAGRQ = 7,
  IAX_EV_LAGRP = 8,
  IAX_EV_RINGING = 9,
  IAX_EV_PING = 10,
  IAX_EV_PONG = 11,
  IAX_EV_BUSY = 12,
  IAX_EV_ANSWER = 13,
  IAX_EV_IMAGE = 14,
  IAX_EV_AUTHREQ = 15,
  IAX_EV_REGREQ = 17,
  IAX_EV_REGACK = 18,
  IAX_EV_URL = 19,
  IAX_EV_LDCOMPLETE = 20,
  IAX_EV_TRANSFER = 21,
  IAX_EV_DPREP = 23,
  IAX_EV_QUELCH = 25,
  IAX_EV_UNQUELCH = 26,
  IAX_EV_UNLINK = 27,
  IAX_EV_LINKREJECT = 28,
  IAX_EV_TEXT = 29,
  IAX_EV_REGREJ = 30,
  IAX_EV_LINKURL = 31,
  IAX_EV_CNG = 32,
  IAX_EV_TXREJ = 1001,
  IAX_EV_TXREADY = 1003,
};

struct IaxSession;

// One received happening; the receiver frees it with IaxFreeEvent.
struct IaxEvent {
  int etype;
  int subclass;
  uint32_t ts;
  IaxSession *session;
  int datalen;
  IaxIes ies;
  unsigned char *data;  // datalen bytes and a zero byte behind them
};

// Start, hooks and clock.
int IaxInit(int port);
void IaxSetNetworking(IaxSendFn sendfn, IaxRecvFn recvfn);
PlatSocket IaxGetSocket(void);
void IaxSetClock(IaxClockFn clock);
void IaxSetOutputHook(IaxOutputFn fn);
void IaxSetErrorHook(IaxOutputFn fn);
// A refused caller gets one REJECT and leaves no session behind; without a screen every
// NEW opens a session.
void IaxSetCallScreen(IaxCallScreenFn screen);
void IaxEnableDebug(void);
void IaxDisableDebug(void);
// Where the debug log goes ("c:\debug.txt" unless changed; tests move it).
void IaxSetDebugPath(const char *path);
// Characters after which the debug log stops (8 MiB unless changed; 0 restores that).
void IaxSetDebugLimit(long characters);
const char *IaxLastError(void);
// Outside text (names, numbers, peer texts) for one line of a log: CR as "\r", LF as "\n",
// other control bytes as "\xNN" and the backslash as "\\", so it can neither start a line
// nor be mistaken for an escape. Fills out as snprintf does (escapes kept whole) and
// returns the length of the whole escaped text.
size_t IaxEscapeText(char *out, size_t size, const char *text, size_t length);
// Closes the socket and frees every session, queued entry and hook: a clean slate.
void IaxShutdown(void);

// Sessions.
IaxSession *IaxCreateSession(void);
void IaxFreeSession(IaxSession *session);
void IaxDestroySession(IaxSession *session);
int IaxSessionIsValid(const IaxSession *session);
IaxSession *IaxFindSessionByCallno(int callno);
int IaxGetNetStats(IaxSession *session, int *rtt, IaxNetStat *local, IaxNetStat *remote);
void IaxSetPrivate(IaxSession *session, void *pvt);
void *IaxGetPrivate(IaxSession *session);
void IaxSetSessionSendto(IaxSession *session, IaxSendFn fn);
void IaxGetPeerAddress(struct sockaddr_in *out, IaxSession *session);
int IaxTimeToNextEvent(void);

// Receiving.
IaxEvent *IaxGetEvent(int blocking);
void IaxFreeEvent(IaxEvent *event);

// Call control and registration.
// Splits a server's "host[:port]" in place: *host is the host (none when the text has
// none) and the result the port: 4569 without one, 0 when what follows the ":" is no
// port number.
int IaxSplitHostPort(char *text, const char **host);
int IaxCall(IaxSession *session, const char *cidnum, const char *cidname, const char *dialstr,
            const char *lang, int wait, int format, int capability);
int IaxAccept(IaxSession *session, int format);
int IaxAnswer(IaxSession *session);
int IaxSendRinging(IaxSession *session);
int IaxSendBusy(IaxSession *session);
int IaxHangup(IaxSession *session, const char *cause);
int IaxReject(IaxSession *session, const char *cause);
int IaxSendDtmf(IaxSession *session, char digit);
int IaxSendVoice(IaxSession *session, int format, const unsigned char *data, int datalen,
                 int samples);
int IaxSendCng(IaxSession *session, int level, const unsigned char *data, int datalen);
int IaxSendImage(IaxSession *session, int format, const unsigned char *data, int datalen);
int IaxSendText(IaxSession *session, const char *text);
int IaxSendUrl(IaxSession *session, const char *url);
int IaxSendLinkUrl(IaxSession *session, const char *url, int link);
int IaxSendLoadComplete(IaxSession *session);
int IaxSendUnlink(IaxSession *session);
int IaxSendLinkReject(IaxSession *session);
int IaxSendPing(IaxSession *session);
int IaxSendLagRequest(IaxSession *session);
int IaxDial(IaxSession *session, const char *number);
int IaxDialplanRequest(IaxSession *session, const char *number);
int IaxRegister(IaxSession *session, const char *server, const char *user, const char *secret,
                int refresh);
int IaxUnregister(IaxSession *session, const char *server, const char *user, const char *secret);

// Transfer and quelch.
int IaxTransfer(IaxSession *session, const char *number);
int IaxStartBridgeTransfer(IaxSession *a, IaxSession *b);
int IaxQuelch(IaxSession *session);
int IaxUnquelch(IaxSession *session);
int IaxQuelchWithMusic(IaxSession *session, int musiconhold);
