// Receiving: the poll, acknowledgements and sequence numbers, the jitter step and the
// final step every event passes before the engine gets it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef _WIN32
#include <sys/select.h>
#endif

#include "iax_internal.h"

static unsigned char g_rxbuf[IAX_RECV_BUFFER + 1];

IaxEvent *IaxEventNew(IaxSession *s, int datalen) {
  if (datalen < 0) datalen = 0;
  IaxEvent *e = (IaxEvent *)calloc(1, sizeof(IaxEvent) + (size_t)datalen + 1);
  if (!e) return nullptr;
  e->etype = -1;
  e->session = s;
  if (s) s->event_refs++;
  e->data = (unsigned char *)(e + 1);
  return e;
}

void IaxFreeEvent(IaxEvent *e) {
  if (!e) return;
  if (e->session) IaxSessionEventGone(e->session);
  free(e);
}

static uint32_t GetU32(const unsigned char *p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
static uint16_t GetU16(const unsigned char *p) { return (uint16_t)((p[0] << 8) | p[1]); }

IaxEvent *IaxGetEvent(int blocking) {
  IaxTimeVal now;
  IaxNow(&now);
  IaxSchedEntry *entry;
  while ((entry = IaxPopDueEntry(&now)) != nullptr) {
    IaxEvent *event = entry->event;
    IaxFrame *frame = entry->frame;
    void (*func)(void *) = entry->func;
    void *arg = entry->arg;
    free(entry);
    if (event) {
      event = IaxHandleEvent(event);
      if (event) return event;
    } else if (func) {
      func(arg);
    } else if (frame) {
      IaxEvent *timeout = nullptr;
      int stop = IaxRetransmitDue(frame, &timeout);
      if (timeout) {
        timeout = IaxHandleEvent(timeout);
        if (timeout) return timeout;
      }
      if (stop) break;
    }
  }
  if (blocking && g_iax.sock != PLAT_INVALID_SOCKET) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(g_iax.sock, &fds);
    int wait = IaxTimeToNextEvent();
    struct timeval tv;
    tv.tv_sec = wait / 1000;
    tv.tv_usec = (wait % 1000) * 1000;
    select((int)g_iax.sock + 1, &fds, nullptr, nullptr, wait < 0 ? nullptr : &tv);
  }
  // The engine stops polling at the first none: were a datagram that gives no event (an ACK,
  // a PING, a refused caller, a duplicate) to end the poll, a flood of them would be read one
  // per pass and push the voice back in the socket. So the poll reads on, up to a bound that
  // keeps it short under a flood, until the socket is empty or an entry is due: an event the
  // jitter step queued still comes out on the next poll, ahead of later datagrams.
  for (int reads = 0; reads < IAX_READS_PER_POLL; reads++) {
    int got = 0;
    IaxEvent *event = IaxHandleEvent(IaxReadNetwork(&got));
    if (event) return event;
    if (!got || IaxTimeToNextEvent() == 0) break;
  }
  return nullptr;
}

IaxEvent *IaxReadNetwork(int *got) {
  struct sockaddr_in sin;
  int sinlen = (int)sizeof(sin);
  memset(&sin, 0, sizeof(sin));
  *got = 0;
  int res = g_iax.recvfn(g_iax.sock, g_rxbuf, IAX_RECV_BUFFER, 0, (struct sockaddr *)&sin,
                         &sinlen);
  if (res < 0) {
    int err = plat_socket_last_error();
    // Only a report that an earlier answer found no listener; datagrams may still wait.
    *got = plat_socket_peer_unreachable(err);
    if (!plat_socket_would_block(err)) {
      IAX_DEBUG("Error on read: %d\n", err);
#ifdef _WIN32
      IaxSetLastError("Read error on network socket: Winsock error %d", err);
#else
      IaxSetLastError("Read error on network socket: %s", strerror(err));
#endif
    }
    return nullptr;
  }
  *got = 1;
  return IaxHandlePacket(g_rxbuf, res, &sin);
}

// The answer to a frame from someone we keep no session with (a POKE, a refused NEW):
// sent once, from call number 0, echoing the frame's timestamp.
static void ReplyWithoutSession(const unsigned char *h, const struct sockaddr_in *sin,
                                int command, const IaxIeBuffer *ied) {
  unsigned char out[IAX_FULL_HEADER + IAX_IE_BUFFER_SIZE];
  uint16_t their = GetU16(h) & 0x7fff;
  out[0] = 0x80;
  out[1] = 0x00;
  out[2] = (unsigned char)(their >> 8);
  out[3] = (unsigned char)their;
  memcpy(out + 4, h + 4, 4);
  out[8] = 0;
  out[9] = (unsigned char)(h[8] + 1);
  out[10] = IAX_FRAME_IAX;
  out[11] = (unsigned char)command;
  memcpy(out + IAX_FULL_HEADER, ied->buf, (size_t)ied->pos);
  IaxShowFrame(nullptr, out, 0, sin, ied->pos);
  g_iax.sendfn(g_iax.sock, out, IAX_FULL_HEADER + ied->pos, 0, (const struct sockaddr *)sin,
               (int)sizeof(*sin));
}

IaxEvent *IaxHandlePacket(unsigned char *buf, int len, const struct sockaddr_in *sin) {
  char addr[20];
  int full = len >= 2 && (buf[0] & 0x80);
  if ((full && len < IAX_FULL_HEADER) || (!full && len < IAX_MINI_HEADER)) {
    const unsigned char *a = (const unsigned char *)&sin->sin_addr;
    snprintf(addr, sizeof(addr), "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    IAX_DEBUG("Short header received from %s\n", addr);
    IaxSetLastError("Short header received from %s\n", addr);
    return nullptr;
  }
  IaxSession *s;
  if (full) {
    int callno = GetU16(buf) & 0x7fff;
    int dcallno = GetU16(buf + 2) & 0x7fff;
    int command = buf[10] == IAX_FRAME_IAX ? buf[11] : 0;
    s = IaxFindSession(sin, callno, dcallno, 0);
    if (!s && dcallno == 0 && command == IAX_CMD_POKE) {
      IaxIeBuffer ied;
      ied.pos = 0;
      IaxIeAppendInt(&ied, IAX_IE_RR_JITTER, 0);
      ReplyWithoutSession(buf, sin, IAX_CMD_PONG, &ied);
      return nullptr;
    }
    if (!s && dcallno == 0 && command == IAX_CMD_NEW) {
      // A refused caller costs one datagram: no session, nothing retransmitted.
      const char *cause = g_iax.screen ? g_iax.screen(sin) : nullptr;
      if (cause) {
        IaxIeBuffer ied;
        ied.pos = 0;
        IaxIeAppendStr(&ied, IAX_IE_CAUSE, cause);
        ReplyWithoutSession(buf, sin, IAX_CMD_REJECT, &ied);
        return nullptr;
      }
      s = IaxFindSession(sin, callno, dcallno, 1);
    }
  } else {
    s = IaxFindSession(sin, GetU16(buf), 0, 0);
  }
  if (!s) {
    IAX_DEBUG("No session?\n");
    return nullptr;
  }
  if (full) return IaxHandleFullFrame(s, buf, len - IAX_FULL_HEADER, sin);
  return IaxHandleMiniFrame(s, buf, len - IAX_MINI_HEADER);
}

int IaxSendAck(IaxSession *s, uint32_t ts, int iseqno) {
  return IaxSendCommandImmediate(s, IAX_FRAME_IAX, IAX_CMD_ACK, ts, nullptr, 0, iseqno);
}

int IaxSendVnak(IaxSession *s) {
  return IaxSendCommandImmediate(s, IAX_FRAME_IAX, IAX_CMD_VNAK, 0, nullptr, 0, s->iseqno);
}

int IaxSendPong(IaxSession *s, uint32_t ts) {
  IaxIeBuffer ied;
  ied.pos = 0;
  IaxIeAppendInt(&ied, IAX_IE_RR_JITTER, (uint32_t)s->jitter);
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_PONG, ts, ied.buf, ied.pos, -1);
}

int IaxSendLagReply(IaxSession *s, uint32_t ts) {
  return IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_LAGRP, ts, nullptr, 0, -1);
}

// Cancels retransmission of our frames from the acknowledged number up to iseqno.
// Returns 1 when the window held iseqno (the acknowledgement was valid).
static int AcknowledgeUpTo(IaxSession *s, uint8_t iseqno) {
  uint8_t x = s->rseqno;
  while (x != s->oseqno && x != iseqno) x++;
  if (x == s->oseqno && iseqno != x) {
    IAX_DEBUG("Received iseqno %d not within window %d->%d\n", iseqno, s->rseqno, s->oseqno);
    return 0;
  }
  for (x = s->rseqno; x != iseqno; x++) {
    IAX_DEBUG("Cancelling transmission of packet %d\n", x);
    for (IaxSchedEntry *e = g_iax.queue; e; e = e->next) {
      if (e->frame && e->frame->session == s && e->frame->oseqno == x) e->frame->retries = -1;
    }
    if (s->final_pending && s->final_oseqno == x) s->final_pending = 0;
  }
  s->rseqno = iseqno;
  return 1;
}

static int IsTransferCmd(int sub) {
  return sub == IAX_CMD_TXREADY || sub == IAX_CMD_TXREL || sub == IAX_CMD_TXCNT ||
         sub == IAX_CMD_TXACC;
}

static IaxEvent *Queue(IaxEvent *e, uint32_t ts, int updatehistory) {
  return IaxJitterSchedule(e, ts, updatehistory);
}

IaxEvent *IaxHandleFullFrame(IaxSession *s, unsigned char *buf, int datalen,
                             const struct sockaddr_in *sin) {
  int type = buf[10];
  int subclass = IaxUncompressSubclass(buf[11]);
  uint32_t ts = GetU32(buf + 4);
  uint8_t oseqno = buf[8];
  uint8_t iseqno = buf[9];
  int retrans = (buf[2] & 0x80) != 0;
  int iax = type == IAX_FRAME_IAX;
  unsigned char *payload = buf + IAX_FULL_HEADER;

  IaxShowFrame(nullptr, buf, 1, sin, datalen);

  if (!IaxAddressDiffers(sin, &s->peeraddr) && !(iax && subclass == IAX_CMD_INVAL))
    AcknowledgeUpTo(s, iseqno);

  int updatehistory = type == IAX_FRAME_VOICE && !retrans;

  int in_order = 0;
  if (oseqno == s->iseqno) {
    in_order = 1;
    if (!(iax && (subclass == IAX_CMD_ACK || subclass == IAX_CMD_INVAL ||
                  subclass == IAX_CMD_TXCNT || subclass == IAX_CMD_TXACC ||
                  subclass == IAX_CMD_VNAK)))
      s->iseqno++;
  } else if (s->iseqno == 0 && iax && IsTransferCmd(subclass)) {
    in_order = 1;
    if (subclass == IAX_CMD_TXREADY || subclass == IAX_CMD_TXREL) s->iseqno++;
  } else if (iax && (subclass == IAX_CMD_ACK || subclass == IAX_CMD_INVAL ||
                     subclass == IAX_CMD_VNAK || IsTransferCmd(subclass))) {
    // accepted, the inbound number stays
  } else {
    IAX_DEBUG("Packet arrived out of order (expecting %d, got %d) (frametype = %d, subclass = %d)\n",
              s->iseqno, oseqno, type, subclass);
    // Serial arithmetic: a frame just behind us across the wrap is an old duplicate.
    if ((int8_t)(uint8_t)(oseqno - s->iseqno) < 0) {
      IAX_DEBUG("Acking anyway\n");
      IaxSendAck(s, ts, iseqno);
    } else {
      IaxSendVnak(s);
    }
    return nullptr;
  }
  // Only frames taken in order move the clock that mini frames are read against; an
  // ACK carries our own timestamp back, not the peer's.
  if (in_order && !(iax && subclass == IAX_CMD_ACK) && ts > s->last_ts) s->last_ts = ts;

  if (s->closing) {
    // Ended for the engine: acknowledge, report nothing, go once the final frame is acked,
    // or at once when the peer says it no longer knows the call: no ACK will ever come.
    if (s->aseqno != s->iseqno) IaxSendAck(s, ts, iseqno);
    if (!s->final_pending || (iax && subclass == IAX_CMD_INVAL)) IaxFreeSession(s);
    return nullptr;
  }

  enum { NONE, DIRECT, QUEUED } route = NONE;
  int noack = 0;
  IaxEvent *e = IaxEventNew(s, datalen);
  if (!e) {
    IAX_DEBUG("Out of memory\n");
  } else {
    switch (type) {
      case IAX_FRAME_DTMF:
        e->etype = IAX_EV_DTMF;
        e->subclass = subclass;
        route = DIRECT;
        break;
      case IAX_FRAME_VOICE:
        e->etype = IAX_EV_VOICE;
        e->subclass = subclass;
        s->voiceformat = subclass;
        e->datalen = datalen;
        memcpy(e->data, payload, (size_t)datalen);
        route = QUEUED;
        break;
      case IAX_FRAME_CONTROL:
        switch (subclass) {
          case IAX_CONTROL_RINGING: e->etype = IAX_EV_RINGING; break;
          case IAX_CONTROL_ANSWER: e->etype = IAX_EV_ANSWER; break;
          case IAX_CONTROL_BUSY:
          case IAX_CONTROL_CONGESTION: e->etype = IAX_EV_BUSY; break;
          default:
            IAX_DEBUG("Don't know what to do with AST control %d\n", subclass);
            noack = 1;
            break;
        }
        if (e->etype >= 0) route = QUEUED;
        break;
      case IAX_FRAME_IAX:
        e->datalen = datalen;
        memcpy(e->data, payload, (size_t)datalen);
        if (IaxParseIes(&e->ies, e->data, datalen) < 0) {
          IaxSetLastError("Unable to parse IE's");
          break;
        }
        switch (subclass) {
          case IAX_CMD_NEW:
            e->etype = IAX_EV_NEW;
            s->capability = (int)e->ies.capability;
            route = QUEUED;
            break;
          case IAX_CMD_PING:
          case IAX_CMD_POKE:
            e->etype = IAX_EV_PING;
            e->ts = ts;
            route = DIRECT;
            break;
          case IAX_CMD_PONG: {
            e->etype = IAX_EV_PONG;
            s->pingtime = (int)(IaxCalcTimestamp(s, 0, nullptr) - ts);
            IaxNetStat *r = &s->remote_netstats;
            r->jitter = (int32_t)e->ies.rr_jitter;
            r->losspct = (int32_t)(e->ies.rr_loss >> 24);
            r->losscnt = (int32_t)(e->ies.rr_loss & 0xffffff);
            r->packets = (int32_t)e->ies.rr_pkts;
            r->delay = e->ies.rr_delay;
            r->dropped = (int32_t)e->ies.rr_dropped;
            r->ooo = (int32_t)e->ies.rr_ooo;
            route = DIRECT;
            break;
          }
          case IAX_CMD_ACK: break;
          case IAX_CMD_HANGUP:
          case IAX_CMD_INVAL:
            e->etype = IAX_EV_HANGUP;
            route = QUEUED;
            break;
          case IAX_CMD_REJECT:
            e->etype = IAX_EV_REJECT;
            route = QUEUED;
            break;
          case IAX_CMD_ACCEPT:
            e = IaxHandleAccept(s, e);
            route = QUEUED;
            break;
          case IAX_CMD_AUTHREQ:
            e = IaxHandleAuthRequest(s, e);
            route = QUEUED;
            break;
          case IAX_CMD_LAGRQ:
            e->etype = IAX_EV_LAGRQ;
            e->ts = ts;
            route = QUEUED;
            break;
          case IAX_CMD_LAGRP:
            e->etype = IAX_EV_LAGRP;
            e->ts = IaxCalcTimestamp(s, 0, nullptr) - ts;
            e->subclass = s->jitter;
            route = DIRECT;
            break;
          case IAX_CMD_REGAUTH:
            e = IaxHandleRegAuth(s, e);
            route = QUEUED;
            break;
          case IAX_CMD_REGACK:
            e->etype = IAX_EV_REGACK;
            route = QUEUED;
            break;
          case IAX_CMD_REGREJ:
            e->etype = IAX_EV_REGREJ;
            route = QUEUED;
            break;
          case IAX_CMD_DPREP:
            e->etype = IAX_EV_DPREP;
            route = DIRECT;
            break;
          case IAX_CMD_TXREQ:
          case IAX_CMD_TXCNT:
          case IAX_CMD_TXACC:
          case IAX_CMD_TXREADY:
          case IAX_CMD_TXREL:
          case IAX_CMD_TXREJ:
            e = IaxHandleTransferFrame(s, e, subclass, ts, iseqno, sin);
            route = DIRECT;
            break;
          case IAX_CMD_QUELCH:
            e->etype = IAX_EV_QUELCH;
            s->quelch = 1;
            route = DIRECT;
            break;
          case IAX_CMD_UNQUELCH:
            e->etype = IAX_EV_UNQUELCH;
            s->quelch = 0;
            route = DIRECT;
            break;
          default:
            IAX_DEBUG("Don't know what to do with IAX command %d\n", subclass);
            break;
        }
        break;
      case IAX_FRAME_TEXT:
        e->etype = IAX_EV_TEXT;
        e->datalen = datalen;
        memcpy(e->data, payload, (size_t)datalen);
        route = QUEUED;
        break;
      case IAX_FRAME_IMAGE:
        e->etype = IAX_EV_IMAGE;
        e->subclass = subclass;
        e->datalen = datalen;
        memcpy(e->data, payload, (size_t)datalen);
        route = QUEUED;
        break;
      case IAX_FRAME_HTML:
        switch (subclass) {
          case IAX_HTML_URL: e->etype = IAX_EV_URL; break;
          case IAX_HTML_LDCOMPLETE: e->etype = IAX_EV_LDCOMPLETE; break;
          case IAX_HTML_LINKURL: e->etype = IAX_EV_LINKURL; break;
          case IAX_HTML_UNLINK: e->etype = IAX_EV_UNLINK; break;
          case IAX_HTML_LINKREJECT: e->etype = IAX_EV_LINKREJECT; break;
          default:
            IAX_DEBUG("Don't know how to handle HTML type %d frames\n", subclass);
            noack = 1;
            break;
        }
        if (e->etype == IAX_EV_URL || e->etype == IAX_EV_LINKURL) {
          e->datalen = datalen;
          memcpy(e->data, payload, (size_t)datalen);
        }
        if (e->etype >= 0) route = QUEUED;
        break;
      case IAX_FRAME_CNG:
        e->etype = IAX_EV_CNG;
        e->subclass = subclass;
        e->datalen = datalen;
        memcpy(e->data, payload, (size_t)datalen);
        route = QUEUED;
        break;
      default:
        IAX_DEBUG("Don't know what to do with frame type %d\n", type);
        noack = 1;
        break;
    }
  }
  // The stack's own answers may have ended the session.
  if (!IaxSessionInList(s)) {
    if (e) IaxFreeEvent(e);
    return nullptr;
  }
  if (!noack && s->aseqno != s->iseqno) IaxSendAck(s, ts, iseqno);
  if (!e || e->etype < 0 || route == NONE) {
    if (e) IaxFreeEvent(e);
    return nullptr;
  }
  if (route == QUEUED) return Queue(e, ts, updatehistory);
  return e;
}

IaxEvent *IaxHandleMiniFrame(IaxSession *s, unsigned char *buf, int datalen) {
  if (s->closing) return nullptr;
  if (s->voiceformat <= 0) {
    IAX_DEBUG("No last format received on session %d\n", s->callno);
    return nullptr;
  }
  IaxEvent *e = IaxEventNew(s, datalen);
  if (!e) return nullptr;
  e->etype = IAX_EV_VOICE;
  e->subclass = s->voiceformat;
  e->datalen = datalen;
  if (datalen) {
    memcpy(e->data, buf + IAX_MINI_HEADER, (size_t)datalen);
    IAX_DEBUG("%d bytes of voice\n", datalen);
  }
  uint32_t ts = (s->last_ts & 0xFFFF0000u) | GetU16(buf + 2);
  IAX_DEBUG("computed ts=%u\n", ts);
  e->ts = ts;
  return IaxJitterSchedule(e, ts, 1);
}

int IaxRxElapsedMs(IaxSession *s) {
  IaxTimeVal now;
  IaxNow(&now);
  if (s->rxcore.sec == 0 && s->rxcore.usec == 0) s->rxcore = now;
  int64_t ms = ((int64_t)now.sec - s->rxcore.sec) * 1000 + ((int64_t)now.usec - s->rxcore.usec) / 1000;
  return (int)ms;
}

IaxEvent *IaxJitterSchedule(IaxEvent *e, uint32_t ts, int updatehistory) {
  IaxSession *s = e->session;
  int elapsed = IaxRxElapsedMs(s);
  int64_t ms = (int64_t)elapsed - (int64_t)ts;
  IAX_DEBUG("[%p] We are at %d, packet is for %d\n", (void *)s, elapsed, (int)ts);
  if (e->etype == IAX_EV_VOICE && (ms > 65536 || ms < -65536)) {
    IAX_DEBUG("Dropping a voice packet with odd ts (ts = %d; ms = %d)\n", (int)ts, (int)ms);
    IaxFreeEvent(e);
    return nullptr;
  }
  if (ms > 32768)
    ms -= 65536;
  else if (ms < -32768)
    ms += 65536;
  IAX_DEBUG("rxstamp is %d, timestamp is %d, ms is %d, e->ts is %d \n", elapsed, (int)ts,
            (int)ms, (int)e->ts);
  if (updatehistory) {
    s->history[s->history_head] = (int)ms;
    s->history_head = (s->history_head + 1) % IAX_HISTORY_SIZE;
  }
  // The fourth largest lateness minus the smallest: one pass instead of four.
  int top[IAX_JITTER_DISCARD + 1];
  for (int &t : top) t = INT32_MIN;
  int min = INT32_MAX;
  for (int i = 0; i < IAX_HISTORY_SIZE; i++) {
    int v = s->history[i];
    if (v < min) min = v;
    if (v > top[IAX_JITTER_DISCARD]) {
      int j = IAX_JITTER_DISCARD;
      while (j > 0 && v > top[j - 1]) {
        top[j] = top[j - 1];
        j--;
      }
      top[j] = v;
    }
  }
  s->jitter = top[IAX_JITTER_DISCARD] - min;
  if (IaxSchedule(e, nullptr, nullptr, nullptr, 0) < 0) IaxFreeEvent(e);
  return nullptr;
}

IaxEvent *IaxHandleEvent(IaxEvent *e) {
  if (!e) return nullptr;
  IaxSession *s = e->session;
  if (!IaxSessionIsValid(s)) {
    IaxFreeEvent(e);
    return nullptr;
  }
  switch (e->etype) {
    case IAX_EV_HANGUP:
    case IAX_EV_REJECT:
      IaxEndSession(s);
      return e;
    case IAX_EV_LAGRQ:
      IaxSendLagReply(s, e->ts);
      IaxFreeEvent(e);
      return nullptr;
    case IAX_EV_PING:
      IaxSendPong(s, e->ts);
      IaxFreeEvent(e);
      return nullptr;
    default:
      return e;
  }
}
