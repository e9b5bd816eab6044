// Receiving: the poll, splitting full from mini frames, mini frames, the jitter step and
// the final step every event passes before the engine gets it.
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
  uint16_t their = IaxGetU16(h) & 0x7fff;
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
    int callno = IaxGetU16(buf) & 0x7fff;
    int dcallno = IaxGetU16(buf + 2) & 0x7fff;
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
    s = IaxFindSession(sin, IaxGetU16(buf), 0, 0);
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
  uint32_t ts = (s->last_ts & 0xFFFF0000u) | IaxGetU16(buf + 2);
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
