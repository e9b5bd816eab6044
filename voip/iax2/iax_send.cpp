// Sending: timestamps, mini versus full frames, sequence numbers and retransmission.
#include <stdlib.h>
#include <string.h>

#include "iax_internal.h"

// Turns a payload and its description into an IAX2 datagram, sends it and, where delivery matters,
// repeats it. The command helpers fill a descriptor and end in IaxSendFrame, which stamps the
// frame, chooses a mini or full header and writes it in front of the payload. Frames sent once go
// straight to IaxXmitFrame; the rest pass through IaxReliableXmit into the scheduler queue, from
// which IaxGetEvent brings them to IaxRetransmitDue when they fall due. The send clock, sequence
// number and last voice format live in the session, so the order of calls decides what the peer
// sees.
enum { IAX_PREDICTION_WINDOW = 240, IAX_MIN_STEP = 3, IAX_WORK_ROOM = 1536 };

static int ElapsedMs(const IaxTimeVal *from, const IaxTimeVal *to) {
  int64_t ms = ((int64_t)to->sec - from->sec) * 1000 + ((int64_t)to->usec - from->usec) / 1000;
  // A clock reading before the origin counts as 0, so a negative time never turns into a huge
  // unsigned stamp.
  return ms < 0 ? 0 : (int)ms;
}

// A nonzero ts is returned as it stands and leaves lastsent and nextpred alone. Otherwise the
// stamp is the time since the session's first send, adjusted by the kind of frame.
uint32_t IaxCalcTimestamp(IaxSession *s, uint32_t ts, const IaxFrameDesc *f) {
  int voice = f && f->frametype == IAX_FRAME_VOICE;
  int plain = !f || f->frametype == IAX_FRAME_IAX;
  IaxTimeVal now;
  IaxNow(&now);
  if (s->offset.sec == 0 && s->offset.usec == 0) s->offset = now;
  if (ts) return ts;
  int ms = ElapsedMs(&s->offset, &now);
  if (voice) {
    // With nextpred 1000 and a clock of 1030, diff is 30: the origin moves 3 ms later and the
    // frame still carries 1000. Evenly spaced stamps hide the jitter of the sending loop from the
    // peer.
    int diff = ms - (int)s->nextpred;
    if (s->notsilenttx && abs(diff) <= IAX_PREDICTION_WINDOW) {
      // Drift the origin slowly toward the real clock; send the predicted stamp.
      s->offset = IaxAddMs(s->offset, diff / 10);
      if (!s->nextpred) s->nextpred = (uint32_t)ms;
      ms = (int)s->nextpred;
    } else {
      // After silence or a large jump the stamp is rounded up to a whole frame: 160 samples give a
      // step of 20, so 1005 becomes 1020. Fewer than 8 samples give step 0, which must not be
      // divided by.
      int step = f->samples / 8;
      if (step > 0) ms = (ms + step - 1) / step * step;
      s->nextpred = (uint32_t)ms;
    }
    s->notsilenttx = 1;
    // The peer refuses a voice stamp of 0 or one behind the last: a send clock that
    // restarted (after a transfer) or a run of other frames could give either.
    if ((uint32_t)ms <= s->lastsent) {
      ms = (int)(s->lastsent + IAX_MIN_STEP);
      s->nextpred = (uint32_t)ms;
    }
  } else if (plain) {
    // Plain frames are lifted past lastsent but do not advance it below, so a PING or ACK does not
    // disturb the voice clock.
    if ((uint32_t)ms <= s->lastsent) ms = (int)(s->lastsent + IAX_MIN_STEP);
  } else {
    int64_t diff = (int64_t)ms - (int64_t)s->lastsent;
    // Close to the last stamp on either side, the frame is placed 3 ms after it to keep the order;
    // further away the real clock stands.
    if (diff >= -IAX_PREDICTION_WINDOW && diff <= IAX_PREDICTION_WINDOW)
      ms = (int)(s->lastsent + IAX_MIN_STEP);
  }
  if (!plain) s->lastsent = (uint32_t)ms;
  if (voice) s->nextpred += (uint32_t)(f->samples / 8);
  return (uint32_t)ms;
}

static void PutU16(unsigned char *p, uint16_t v) {
  p[0] = (unsigned char)(v >> 8);
  p[1] = (unsigned char)v;
}
static void PutU32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}

int IaxXmitFrame(IaxFrame *f) {
  IaxSession *s = f->session;
  // The address is read from the session at each send, so a retransmission goes to where the
  // session points by then.
  const struct sockaddr_in *to = f->transfer ? &s->transfer : &s->peeraddr;
  // Mini frames carry oseqno -1 and are left out of the frame trace.
  if (f->oseqno >= 0) IaxShowFrame(f, nullptr, 0, to, f->datalen - IAX_FULL_HEADER);
  return s->sendto(g_iax.sock, f->datagram, f->datalen, 0, (const struct sockaddr *)to,
                   (int)sizeof(*to));
}

// The frame must come from the heap. Once scheduled it belongs to the queue, even if the first
// send below fails: the error is returned, but the frame is still due for another try.
int IaxReliableXmit(IaxFrame *f) {
  if (!f->datagram || f->datalen <= 0) {
    IaxSetLastError("No frame data?");
    IAX_DEBUG("No frame data?\n");
    return -1;
  }
  // The allocated frame itself is what the queue keeps and retransmits.
  if (IaxSchedule(nullptr, f, nullptr, nullptr, f->retrytime) < 0) {
    IaxSetLastError("Out of memory\n");
    IAX_DEBUG("Out of memory\n");
    IaxFrameFree(f);
    return -1;
  }
  return IaxXmitFrame(f);
}

static int IsCommand(const IaxFrameDesc *f, int command) {
  return f->frametype == IAX_FRAME_IAX && f->subclass == command;
}

int IaxSendFrame(IaxSession *s, const IaxFrameDesc *desc, uint32_t ts, int seqno, int now,
                 int transfer, int final) {
  if (!s || !IaxSessionInList(s)) {
    IaxSetLastError("No private structure for packet?\n");
    return -1;
  }
  // An ended session only answers the peer until its final frame is acknowledged.
  if (s->closing && !IsCommand(desc, IAX_CMD_ACK) && !IsCommand(desc, IAX_CMD_VNAK)) {
    IaxSetLastError("Session is closed\n");
    return -1;
  }
  int csub = IaxCompressSubclass(desc->subclass);
  if (csub < 0) {
    IaxSetLastError("Can't compress subclass %d\n", desc->subclass);
    return -1;
  }
  // Saved first because IaxCalcTimestamp moves lastsent, and the test for a mini frame needs the
  // old value.
  uint32_t lastsent = s->lastsent;
  uint32_t fts = IaxCalcTimestamp(s, ts, desc);
  // A mini frame carries just the low 16 bits of the stamp, and the receiver takes the upper half
  // from the last one it knows. Going from 65530 to 65550 changes the upper half, so that voice
  // frame goes out full, as does one in a new format.
  int mini = desc->frametype == IAX_FRAME_VOICE && desc->subclass == s->svoiceformat &&
             (fts & 0xFFFF0000u) == (lastsent & 0xFFFF0000u);
  if (mini) now = 1;

  // Frames sent once are built on the stack; only reliable frames live on the heap.
  struct {
    IaxFrame f;
    unsigned char bytes[IAX_HEADROOM + IAX_WORK_ROOM];
  } work;
  IaxFrame *fr;
  // A frame to be retransmitted outlives this call and cannot sit on the stack; nor can a payload
  // larger than the work area.
  int heap = !now || desc->datalen > IAX_WORK_ROOM;
  if (heap) {
    fr = IaxFrameNew(IAX_DIR_OUT, desc->datalen);
    if (!fr) {
      IaxSetLastError("Out of memory\n");
      return -1;
    }
  } else {
    memset(&work.f, 0, sizeof(work.f));
    fr = &work.f;
    // The headroom lets the header be written directly before the payload, so one send covers both
    // without another copy.
    fr->payload = work.bytes + IAX_HEADROOM;
    fr->room = IAX_WORK_ROOM;
  }
  IaxFrameWrap(fr, desc);
  fr->ts = fts;
  fr->callno = (uint16_t)s->callno;
  fr->transfer = transfer;
  fr->session = s;
  // Checked before a sequence number is taken, so a refused frame leaves no gap in the numbering.
  if (fts == 0) {
    IaxSetLastError("timestamp is 0?\n");
    if (heap) IaxFrameFree(fr);
    return -1;
  }
  int res;
  if (mini) {
    fr->datagram = fr->payload - IAX_MINI_HEADER;
    PutU16(fr->datagram, (uint16_t)(s->callno & 0x7fff));
    PutU16(fr->datagram + 2, (uint16_t)(fts & 0xffff));
    fr->datalen = desc->datalen + IAX_MINI_HEADER;
    fr->oseqno = -1;
    fr->iseqno = -1;
    fr->retries = -1;
    res = IaxXmitFrame(fr);
    if (heap) IaxFrameFree(fr);
    return res;
  }
  // An explicit number is used without advancing the session's own counter, as for an ACK or a
  // transfer command. Otherwise the counter is taken and wraps from 255 to 0.
  if (seqno >= 0) {
    fr->oseqno = seqno & 0xff;
  } else {
    fr->oseqno = s->oseqno;
    s->oseqno = (uint8_t)(s->oseqno + 1);
  }
  fr->iseqno = s->iseqno;
  s->aseqno = s->iseqno;
  fr->dcallno = (uint16_t)(transfer ? s->transfercallno : s->peercallno);
  fr->datagram = fr->payload - IAX_FULL_HEADER;
  PutU16(fr->datagram, (uint16_t)(IAX_FLAG_FULL | (s->callno & 0x7fff)));
  PutU16(fr->datagram + 2, (uint16_t)(fr->dcallno & 0x7fff));
  PutU32(fr->datagram + 4, fts);
  fr->datagram[8] = (unsigned char)fr->oseqno;
  fr->datagram[9] = (unsigned char)(transfer ? 0 : fr->iseqno);
  fr->datagram[10] = (unsigned char)desc->frametype;
  fr->datagram[11] = (unsigned char)csub;
  fr->datalen = desc->datalen + IAX_FULL_HEADER;
  // The round trip comes from a peer's PONG and may be anything.
  int64_t ping = 2 * (int64_t)s->pingtime;
  // The first wait is twice the round trip, held between 10 ms and 10 s: the starting pingtime of
  // 30 gives 60 ms.
  fr->retrytime = ping < 10 ? 10 : (ping > 10000 ? 10000 : (int)ping);
  fr->retries = IsCommand(desc, IAX_CMD_ACK) ? -1 : g_iax.max_retries;
  // Set once a full voice frame has been built, which lets the following ones in this format go as
  // mini frames.
  if (desc->frametype == IAX_FRAME_VOICE) s->svoiceformat = desc->subclass;
  // Must be set before IaxSendCommandEx calls IaxEndSession, which would otherwise free the
  // session at once and cancel the final frame's retries.
  if (final) {
    s->final_pending = 1;
    s->final_oseqno = (uint8_t)fr->oseqno;
  }
  if (now) {
    res = IaxXmitFrame(fr);
    if (heap) IaxFrameFree(fr);
  } else {
    // From here the queue may own the frame or it may already be freed, so fr is not touched
    // again.
    res = IaxReliableXmit(fr);
  }
  return res;
}

int IaxSendCommandEx(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                     int datalen, int seqno, int now, int transfer, int final, int samples) {
  IaxFrameDesc f;
  f.frametype = type;
  f.subclass = command;
  f.datalen = datalen;
  f.samples = samples;
  f.data = data;
  int res = IaxSendFrame(s, &f, ts, seqno, now, transfer, final);
  // IaxSendFrame also fails for a session that is not in the list, and such a pointer must not
  // reach the calls below.
  if (final && IaxSessionInList(s)) {
    // The session is ended for its owner either way; a frame that could not even be
    // sent has nothing left to wait for.
    if (res < 0)
      IaxFreeSession(s);
    else
      IaxEndSession(s);
  }
  return res;
}

int IaxSendCommand(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                   int datalen, int seqno) {
  return IaxSendCommandEx(s, type, command, ts, data, datalen, seqno, 0, 0, 0, 0);
}

int IaxSendCommandSamples(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                          int datalen, int seqno, int samples) {
  return IaxSendCommandEx(s, type, command, ts, data, datalen, seqno, 0, 0, 0, samples);
}

int IaxSendCommandImmediate(IaxSession *s, int type, int command, uint32_t ts,
                            const void *data, int datalen, int seqno) {
  return IaxSendCommandEx(s, type, command, ts, data, datalen, seqno, 1, 0, 0, 0);
}

// After this call the session is over for its owner: it is either freed or closing, so the pointer
// should not be used again.
int IaxSendCommandFinal(IaxSession *s, int type, int command, uint32_t ts, const void *data,
                        int datalen, int seqno) {
  return IaxSendCommandEx(s, type, command, ts, data, datalen, seqno, 0, 0, 1, 0);
}

// Goes to the transfer address and call number with sequence number 0, outside the numbering of
// the call itself.
int IaxSendCommandTransfer(IaxSession *s, int type, int command, uint32_t ts,
                           const void *data, int datalen) {
  return IaxSendCommandEx(s, type, command, ts, data, datalen, 0, 0, 1, 0, 0);
}

// Takes over a frame just popped from the queue and either requeues or frees it. A result of 1
// tells IaxGetEvent to stop working through due entries for this poll.
int IaxRetransmitDue(IaxFrame *f, IaxEvent **timeout) {
  *timeout = nullptr;
  // This test has to come before the session is used: cancelled frames can outlive their session,
  // and f->session may then point at freed memory.
  if (f->retries < 0) {
    IaxFrameFree(f);
    return 0;
  }
  IaxSession *s = f->session;
  if (f->retries > 0) {
    f->retries--;
    int cap = f->transfer ? 1000 : 10000;
    // Waits grow fourfold up to the cap: 60, 240, 960, 3840, then 10000 ms. Transfer frames stop
    // at 1000.
    f->retrytime *= 4;
    if (f->retrytime > cap) f->retrytime = cap;
    f->datagram[2] |= 0x80;  // retransmission mark on the destination call number
    IaxXmitFrame(f);
    IAX_DEBUG("Scheduling retransmission %d\n", f->retries);
    if (IaxSchedule(nullptr, f, nullptr, nullptr, f->retrytime) < 0) IaxFrameFree(f);
    return 0;
  }
  // Read now because the frame is freed before the answer is chosen.
  int was_txrej = f->af.frametype == IAX_FRAME_IAX && f->af.subclass == IAX_CMD_TXREJ;
  if (f->transfer) {
    IaxFrameFree(f);
    // A rejection nobody acknowledges is not answered by another one, forever.
    if (was_txrej)
      IaxCancelTransfer(s);
    else
      IaxSendTransferReject(s);
    return 1;
  }
  IaxFrameFree(f);
  // The owner has already let go of a closing session, so giving up frees it quietly instead of
  // raising a timeout.
  if (s->closing) {
    IaxFreeSession(s);
    return 0;
  }
  IaxEvent *e = IaxEventNew(s, 0);
  if (e) e->etype = IAX_EV_TIMEOUT;
  *timeout = e;
  return 0;
}
