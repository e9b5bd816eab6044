// The stack's own records and helpers, shared by its files and by white-box tests.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include "iax2.h"

enum {
  IAX_IE_BUFFER_SIZE = 1024,
  IAX_FULL_HEADER = 12,
  IAX_MINI_HEADER = 4,
  IAX_HEADROOM = 64,
  IAX_HISTORY_SIZE = 1000,
  IAX_JITTER_DISCARD = 3,
  IAX_RECV_BUFFER = 65536,
  IAX_READS_PER_POLL = 64,  // datagrams that give no event, read by one poll at most
  IAX_FLAG_FULL = 0x8000,
  IAX_FLAG_RETRANS = 0x8000,
  IAX_DIR_IN = 1,
  IAX_DIR_OUT = 2,
};

// The builder of an outgoing element run.
struct IaxIeBuffer {
  unsigned char buf[IAX_IE_BUFFER_SIZE];
  int pos;
};

struct IaxFrameDesc {
  int frametype;
  int subclass;
  int datalen;
  int samples;
  const void *data;
};

// An outgoing frame: the header is written into the headroom just before the payload.
struct IaxFrame {
  IaxSession *session;
  uint16_t callno;
  uint16_t dcallno;
  unsigned char *datagram;
  int datalen;
  int retries;
  uint32_t ts;
  int retrytime;
  int oseqno;
  int iseqno;
  int transfer;
  int direction;
  IaxFrameDesc af;
  IaxFrame *live_next;  // list of frames that are allocated now
  size_t room;          // payload bytes the frame was allocated with
  unsigned char *payload;
};

struct IaxSession {
  void *pvt;
  IaxSendFn sendto;
  int quelch;
  int voiceformat;   // received
  int svoiceformat;  // sent
  int capability;
  uint32_t last_ts;
  uint32_t lastsent;
  uint32_t nextpred;
  int notsilenttx;
  int pingtime;
  struct sockaddr_in peeraddr;
  int callno;
  int peercallno;
  uint8_t oseqno;    // next outbound
  uint8_t rseqno;    // acknowledged by the peer
  uint8_t iseqno;    // next expected inbound
  uint8_t aseqno;    // inbound number the last sent full frame carried
  IaxTimeVal offset;  // send time origin
  IaxTimeVal rxcore;  // receive time origin
  int history[IAX_HISTORY_SIZE];
  int history_head;  // index of the oldest entry (ring)
  int jitter;
  char username[80];
  char secret[80];
  int refresh;
  struct sockaddr_in transfer;
  int transferring;
  int transfercallno;
  int transferid;
  int bridgecallno;
  int musiconhold;
  IaxNetStat remote_netstats;
  // A final HANGUP or REJECT is out and not yet acknowledged.
  int final_pending;
  uint8_t final_oseqno;
  // Ended for its owner; kept only until its final frame is acknowledged or given up.
  int closing;
  // Events that name the session; an unlinked session's memory waits for the last one,
  // so no event ever holds a freed pointer.
  int event_refs;
  int unlinked;
  IaxSession *next;
};

struct IaxSchedEntry {
  IaxTimeVal when;
  IaxEvent *event;
  IaxFrame *frame;
  void (*func)(void *);
  void *arg;
  IaxSchedEntry *next;
};

struct IaxState {
  PlatSocket sock;
  int max_retries;
  IaxSendFn sendfn;
  IaxRecvFn recvfn;
  int recv_replaced;
  int ping_interval;
  int debug;
  int callno_seed;
  int transfer_id_seed;
  IaxSession *sessions;
  IaxSchedEntry *queue;
  char last_error[256];
  IaxClockFn clock;
  IaxOutputFn output;
  IaxOutputFn error;
  IaxCallScreenFn screen;
};
extern IaxState g_iax;

// Numbers on the wire are big-endian.
static inline uint32_t IaxGetU32(const unsigned char *p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
static inline uint16_t IaxGetU16(const unsigned char *p) {
  return (uint16_t)((p[0] << 8) | p[1]);
}

// Clock and time arithmetic.
void IaxNow(IaxTimeVal *now);
IaxTimeVal IaxAddMs(IaxTimeVal tv, int ms);
int IaxTimeCmp(const IaxTimeVal *a, const IaxTimeVal *b);

// Diagnostics.
void IaxDebugLog(const char *file, int line, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
#define IAX_DEBUG(...)                                 \
  do {                                                 \
    if (g_iax.debug) IaxDebugLog("iax", __LINE__, __VA_ARGS__); \
  } while (0)
void IaxSetLastError(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void IaxOutput(const char *text);
void IaxError(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Wire format and elements.
int IaxCompressSubclass(int subclass);
int IaxUncompressSubclass(unsigned char byte);
int IaxIeAppendRaw(IaxIeBuffer *ied, unsigned char id, const void *data, int datalen);
int IaxIeAppendStr(IaxIeBuffer *ied, unsigned char id, const char *str);
int IaxIeAppendInt(IaxIeBuffer *ied, unsigned char id, uint32_t value);
int IaxIeAppendShort(IaxIeBuffer *ied, unsigned char id, uint16_t value);
int IaxIeAppendByte(IaxIeBuffer *ied, unsigned char id, uint8_t value);
int IaxIeAppendAddr(IaxIeBuffer *ied, unsigned char id, const struct sockaddr_in *sin);
int IaxIeAppendEmpty(IaxIeBuffer *ied, unsigned char id);
int IaxParseIes(IaxIes *ies, unsigned char *data, int datalen);
const char *IaxIeName(int id);
void IaxShowFrame(const IaxFrame *f, const unsigned char *fhi, int rx,
                  const struct sockaddr_in *sin, int datalen);
void IaxDumpIes(const unsigned char *iedata, int len);
IaxFrame *IaxFrameNew(int direction, int datalen);
void IaxFrameFree(IaxFrame *f);
void IaxFrameWrap(IaxFrame *f, const IaxFrameDesc *desc);
int IaxFrameCount(void);
int IaxFrameCountIn(void);
int IaxFrameCountOut(void);
void IaxDumpString(char *out, int outlen, const unsigned char *value, int len);
void IaxDumpInt(char *out, int outlen, const unsigned char *value, int len);
void IaxDumpShort(char *out, int outlen, const unsigned char *value, int len);
void IaxDumpByte(char *out, int outlen, const unsigned char *value, int len);
void IaxDumpAddr(char *out, int outlen, const unsigned char *value, int len);
void IaxDumpSamplingRate(char *out, int outlen, const unsigned char *value, int len);
void IaxDumpProvisioning(char *out, int outlen, const unsigned char *value, int len);

// Sessions and queue.
IaxSession *IaxFindSession(const struct sockaddr_in *sin, int callno, int dcallno,
                           int makenew);
int IaxMatchSession(const struct sockaddr_in *sin, int callno, int dcallno, IaxSession *s);
int IaxForwardMatch(const struct sockaddr_in *sin, int callno, int dcallno, IaxSession *s);
int IaxAddressDiffers(const struct sockaddr_in *a, const struct sockaddr_in *b);
int IaxSessionInList(const IaxSession *s);
// An event that named the session is freed.
void IaxSessionEventGone(IaxSession *s);
int IaxSchedule(IaxEvent *event, IaxFrame *frame, void (*func)(void *), void *arg, int ms);
IaxSchedEntry *IaxPopDueEntry(const IaxTimeVal *now);
void IaxPinger(void *arg);
void IaxCancelRetransmissions(IaxSession *s);
// Ends a session for its owner: freed at once, or kept closing while its final frame is out.
void IaxEndSession(IaxSession *s);

// Sending.
uint32_t IaxCalcTimestamp(IaxSession *s, uint32_t ts, const IaxFrameDesc *f);
int IaxSendFrame(IaxSession *s, const IaxFrameDesc *f, uint32_t ts, int seqno, int now,
                 int transfer, int final);
int IaxSendCommandEx(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                     int datalen, int seqno, int now, int transfer, int final, int samples);
int IaxSendCommand(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                   int datalen, int seqno);
int IaxSendCommandSamples(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                          int datalen, int seqno, int samples);
int IaxSendCommandImmediate(IaxSession *s, int type, int command, uint32_t ts,
                            const void *data, int datalen, int seqno);
int IaxSendCommandFinal(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                        int datalen, int seqno);
int IaxSendCommandTransfer(IaxSession *s, int type, int command, uint32_t ts,
                           const void *data, int datalen);
int IaxXmitFrame(IaxFrame *f);
int IaxReliableXmit(IaxFrame *f);
// A queued frame came due: retransmit, discard, or give up. Sets *timeout to a TIMEOUT
// event when the frame ran out of retries; returns 1 when the poll must stop its walk.
int IaxRetransmitDue(IaxFrame *f, IaxEvent **timeout);

// Receiving.
// A received full frame's header, read once.
struct IaxRxFrame {
  int type;
  int subclass;  // uncompressed
  uint32_t ts;
  uint8_t oseqno;
  uint8_t iseqno;
  int retrans;
  const unsigned char *payload;
  int datalen;
  const struct sockaddr_in *sin;
};
// The work of one kind of received frame on its event: the event to deliver, or none
// (then the handler has freed it).
typedef IaxEvent *(*IaxRxHandler)(IaxSession *s, const IaxRxFrame *f, IaxEvent *e);
// *got: whether the socket gave anything (then more may wait).
IaxEvent *IaxReadNetwork(int *got);
IaxEvent *IaxHandlePacket(unsigned char *buf, int len, const struct sockaddr_in *sin);
IaxEvent *IaxHandleFullFrame(IaxSession *s, unsigned char *buf, int datalen,
                             const struct sockaddr_in *sin);
IaxEvent *IaxHandleMiniFrame(IaxSession *s, unsigned char *buf, int datalen);
IaxEvent *IaxJitterSchedule(IaxEvent *e, uint32_t ts, int updatehistory);
IaxEvent *IaxHandleEvent(IaxEvent *e);
IaxEvent *IaxEventNew(IaxSession *s, int datalen);
int IaxRxElapsedMs(IaxSession *s);
int IaxSendPong(IaxSession *s, uint32_t ts);
int IaxSendLagReply(IaxSession *s, uint32_t ts);
int IaxSendVnak(IaxSession *s);
int IaxSendAck(IaxSession *s, uint32_t ts, int iseqno);

// Calls and authentication.
// A tokenizer step that skips empty fields: runs of separators count as one, and
// separators at the start are skipped. Cuts the text in place; none when no field is left.
char *IaxNextField(char **cursor, char sep);
struct IaxDialString {
  const char *username;
  const char *secret;
  const char *host;
  int port;
  const char *exten;
  const char *context;
  char copy[256];
};
void IaxParseDialString(IaxDialString *d, const char *dialstr);
int IaxAuthReply(IaxSession *s, const char *secret, const char *challenge, int methods);
int IaxRegAuthReply(IaxSession *s, const char *secret, const char *challenge, int methods);
// Appends the answer to a challenge: MD5 RESULT; -1 when none was offered (never in clear).
int IaxAppendAuthResponse(IaxIeBuffer *ied, const char *secret, const char *challenge,
                          int methods);
void IaxHexDigest(char *out, const unsigned char digest[16]);
// The stack's own answers on receipt of AUTHREQ, ACCEPT and REGAUTH.
IaxEvent *IaxHandleAuthRequest(IaxSession *s, const IaxRxFrame *f, IaxEvent *e);
IaxEvent *IaxHandleAccept(IaxSession *s, const IaxRxFrame *f, IaxEvent *e);
IaxEvent *IaxHandleRegAuth(IaxSession *s, const IaxRxFrame *f, IaxEvent *e);

// Transfer.
int IaxSendTransferConnect(IaxSession *s);
int IaxSendTransferAccept(IaxSession *s);
int IaxSendTransferReady(IaxSession *s);
int IaxSendTransferRelease(IaxSession *s, int callno);
int IaxSendTransferReject(IaxSession *s);
int IaxCompleteTransfer(IaxSession *s);
void IaxCancelTransfer(IaxSession *s);
void IaxResetSession(IaxSession *s, int peercallno, int switchaddr, int keepseq);
// Receipt of TXREQ, TXCNT, TXACC, TXREL, TXREADY, TXREJ.
IaxEvent *IaxHandleTransferFrame(IaxSession *s, const IaxRxFrame *f, IaxEvent *e);
