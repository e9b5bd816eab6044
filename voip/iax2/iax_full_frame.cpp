// A received full frame: the checks every frame passes, then the event its type and
// subclass give, found in one table.
#include <string.h>

#include "iax_internal.h"

enum {
  IAX_ANY_SUBCLASS = -1,
  // What an event takes from its frame.
  IAX_TAKES_SUBCLASS = 1,
  IAX_TAKES_STAMP = 2,
  IAX_TAKES_PAYLOAD = 4,
};

// How the outcome of a frame travels.
enum IaxRoute {
  IAX_ROUTE_NONE,    // no event; the frame is acknowledged
  IAX_ROUTE_DIRECT,  // returned by this poll
  IAX_ROUTE_QUEUED,  // through the jitter step
  IAX_ROUTE_NO_ACK,  // no event and no acknowledgement
};

// What the sequence check makes of a frame.
enum IaxOrder { IAX_IN_ORDER, IAX_ACCEPTED, IAX_OUT_OF_ORDER };

struct IaxFrameRule {
  int type;
  int subclass;  // IAX_ANY_SUBCLASS: every subclass of the type
  int etype;     // -1: the handler decides
  IaxRoute route;
  int takes;
  IaxRxHandler handler;  // the frame's own work, when it has any
};

static IaxEvent *NoteVoiceFormat(IaxSession *s, const IaxRxFrame *f, IaxEvent *e) {
  s->voiceformat = f->subclass;
  return e;
}

static IaxEvent *TakeCapability(IaxSession *s, const IaxRxFrame *, IaxEvent *e) {
  s->capability = (int)e->ies.capability;
  return e;
}

// The PONG echoes our PING's stamp: the round trip, and the peer's reception report.
static IaxEvent *StorePong(IaxSession *s, const IaxRxFrame *f, IaxEvent *e) {
  s->pingtime = (int)(IaxCalcTimestamp(s, 0, nullptr) - f->ts);
  IaxNetStat *r = &s->remote_netstats;
  r->jitter = (int32_t)e->ies.rr_jitter;
  r->losspct = (int32_t)(e->ies.rr_loss >> 24);
  r->losscnt = (int32_t)(e->ies.rr_loss & 0xffffff);
  r->packets = (int32_t)e->ies.rr_pkts;
  r->delay = e->ies.rr_delay;
  r->dropped = (int32_t)e->ies.rr_dropped;
  r->ooo = (int32_t)e->ies.rr_ooo;
  return e;
}

static IaxEvent *MeasureLag(IaxSession *s, const IaxRxFrame *f, IaxEvent *e) {
  e->ts = IaxCalcTimestamp(s, 0, nullptr) - f->ts;
  e->subclass = s->jitter;
  return e;
}

static IaxEvent *SetQuelch(IaxSession *s, const IaxRxFrame *f, IaxEvent *e) {
  s->quelch = f->subclass == IAX_CMD_QUELCH;
  return e;
}

static const IaxFrameRule kFrameRules[] = {
    {IAX_FRAME_DTMF, IAX_ANY_SUBCLASS, IAX_EV_DTMF, IAX_ROUTE_DIRECT, IAX_TAKES_SUBCLASS, nullptr},
    {IAX_FRAME_VOICE, IAX_ANY_SUBCLASS, IAX_EV_VOICE, IAX_ROUTE_QUEUED,
     IAX_TAKES_SUBCLASS | IAX_TAKES_PAYLOAD, NoteVoiceFormat},
    {IAX_FRAME_CONTROL, IAX_CONTROL_RINGING, IAX_EV_RINGING, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_CONTROL, IAX_CONTROL_ANSWER, IAX_EV_ANSWER, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_CONTROL, IAX_CONTROL_BUSY, IAX_EV_BUSY, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_CONTROL, IAX_CONTROL_CONGESTION, IAX_EV_BUSY, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_NEW, IAX_EV_NEW, IAX_ROUTE_QUEUED, 0, TakeCapability},
    {IAX_FRAME_IAX, IAX_CMD_PING, IAX_EV_PING, IAX_ROUTE_DIRECT, IAX_TAKES_STAMP, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_POKE, IAX_EV_PING, IAX_ROUTE_DIRECT, IAX_TAKES_STAMP, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_PONG, IAX_EV_PONG, IAX_ROUTE_DIRECT, 0, StorePong},
    // Its inbound number did the work in the acknowledgement step.
    {IAX_FRAME_IAX, IAX_CMD_ACK, -1, IAX_ROUTE_NONE, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_HANGUP, IAX_EV_HANGUP, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_INVAL, IAX_EV_HANGUP, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_REJECT, IAX_EV_REJECT, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_ACCEPT, -1, IAX_ROUTE_QUEUED, 0, IaxHandleAccept},
    {IAX_FRAME_IAX, IAX_CMD_AUTHREQ, -1, IAX_ROUTE_QUEUED, 0, IaxHandleAuthRequest},
    {IAX_FRAME_IAX, IAX_CMD_LAGRQ, IAX_EV_LAGRQ, IAX_ROUTE_QUEUED, IAX_TAKES_STAMP, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_LAGRP, IAX_EV_LAGRP, IAX_ROUTE_DIRECT, 0, MeasureLag},
    {IAX_FRAME_IAX, IAX_CMD_REGAUTH, -1, IAX_ROUTE_QUEUED, 0, IaxHandleRegAuth},
    {IAX_FRAME_IAX, IAX_CMD_REGACK, IAX_EV_REGACK, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_REGREJ, IAX_EV_REGREJ, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_DPREP, IAX_EV_DPREP, IAX_ROUTE_DIRECT, 0, nullptr},
    {IAX_FRAME_IAX, IAX_CMD_TXREQ, -1, IAX_ROUTE_DIRECT, 0, IaxHandleTransferFrame},
    {IAX_FRAME_IAX, IAX_CMD_TXCNT, -1, IAX_ROUTE_DIRECT, 0, IaxHandleTransferFrame},
    {IAX_FRAME_IAX, IAX_CMD_TXACC, -1, IAX_ROUTE_DIRECT, 0, IaxHandleTransferFrame},
    {IAX_FRAME_IAX, IAX_CMD_TXREADY, -1, IAX_ROUTE_DIRECT, 0, IaxHandleTransferFrame},
    {IAX_FRAME_IAX, IAX_CMD_TXREL, -1, IAX_ROUTE_DIRECT, 0, IaxHandleTransferFrame},
    {IAX_FRAME_IAX, IAX_CMD_TXREJ, -1, IAX_ROUTE_DIRECT, 0, IaxHandleTransferFrame},
    {IAX_FRAME_IAX, IAX_CMD_QUELCH, IAX_EV_QUELCH, IAX_ROUTE_DIRECT, 0, SetQuelch},
    {IAX_FRAME_IAX, IAX_CMD_UNQUELCH, IAX_EV_UNQUELCH, IAX_ROUTE_DIRECT, 0, SetQuelch},
    {IAX_FRAME_TEXT, IAX_ANY_SUBCLASS, IAX_EV_TEXT, IAX_ROUTE_QUEUED, IAX_TAKES_PAYLOAD, nullptr},
    {IAX_FRAME_IMAGE, IAX_ANY_SUBCLASS, IAX_EV_IMAGE, IAX_ROUTE_QUEUED,
     IAX_TAKES_SUBCLASS | IAX_TAKES_PAYLOAD, nullptr},
    {IAX_FRAME_HTML, IAX_HTML_URL, IAX_EV_URL, IAX_ROUTE_QUEUED, IAX_TAKES_PAYLOAD, nullptr},
    {IAX_FRAME_HTML, IAX_HTML_LDCOMPLETE, IAX_EV_LDCOMPLETE, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_HTML, IAX_HTML_LINKURL, IAX_EV_LINKURL, IAX_ROUTE_QUEUED, IAX_TAKES_PAYLOAD,
     nullptr},
    {IAX_FRAME_HTML, IAX_HTML_UNLINK, IAX_EV_UNLINK, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_HTML, IAX_HTML_LINKREJECT, IAX_EV_LINKREJECT, IAX_ROUTE_QUEUED, 0, nullptr},
    {IAX_FRAME_CNG, IAX_ANY_SUBCLASS, IAX_EV_CNG, IAX_ROUTE_QUEUED,
     IAX_TAKES_SUBCLASS | IAX_TAKES_PAYLOAD, nullptr},
};

static const IaxFrameRule *FindRule(const IaxRxFrame *f) {
  for (const IaxFrameRule &rule : kFrameRules) {
    if (rule.type == f->type &&
        (rule.subclass == IAX_ANY_SUBCLASS || rule.subclass == f->subclass))
      return &rule;
  }
  return nullptr;
}

static int IsIaxCommand(const IaxRxFrame *f, int command) {
  return f->type == IAX_FRAME_IAX && f->subclass == command;
}

static int IsTransferCommand(const IaxRxFrame *f) {
  return IsIaxCommand(f, IAX_CMD_TXREADY) || IsIaxCommand(f, IAX_CMD_TXREL) ||
         IsIaxCommand(f, IAX_CMD_TXCNT) || IsIaxCommand(f, IAX_CMD_TXACC);
}

// Commands that pass the sequence check without moving the inbound number.
static int KeepsInboundNumber(const IaxRxFrame *f) {
  return IsIaxCommand(f, IAX_CMD_ACK) || IsIaxCommand(f, IAX_CMD_INVAL) ||
         IsIaxCommand(f, IAX_CMD_TXCNT) || IsIaxCommand(f, IAX_CMD_TXACC) ||
         IsIaxCommand(f, IAX_CMD_VNAK);
}

static void ReadFullFrame(IaxRxFrame *f, const unsigned char *buf, int datalen,
                          const struct sockaddr_in *sin) {
  f->type = buf[10];
  f->subclass = IaxUncompressSubclass(buf[11]);
  f->ts = IaxGetU32(buf + 4);
  f->oseqno = buf[8];
  f->iseqno = buf[9];
  f->retrans = (buf[2] & 0x80) != 0;
  f->payload = buf + IAX_FULL_HEADER;
  f->datalen = datalen;
  f->sin = sin;
}

// Acknowledgement: cancels retransmission of our frames from the acknowledged number up
// to the frame's inbound number, when the window holds it.
static void AcknowledgeOurFrames(IaxSession *s, const IaxRxFrame *f) {
  if (IaxAddressDiffers(f->sin, &s->peeraddr) || IsIaxCommand(f, IAX_CMD_INVAL)) return;
  uint8_t x = s->rseqno;
  while (x != s->oseqno && x != f->iseqno) x++;
  if (x == s->oseqno && f->iseqno != x) {
    IAX_DEBUG("Received iseqno %d not within window %d->%d\n", f->iseqno, s->rseqno, s->oseqno);
    return;
  }
  for (x = s->rseqno; x != f->iseqno; x++) {
    IAX_DEBUG("Cancelling transmission of packet %d\n", x);
    for (IaxSchedEntry *e = g_iax.queue; e; e = e->next) {
      if (e->frame && e->frame->session == s && e->frame->oseqno == x) e->frame->retries = -1;
    }
    if (s->final_pending && s->final_oseqno == x) s->final_pending = 0;
  }
  s->rseqno = f->iseqno;
}

// Sequence: the frame's outbound number against the one we expect.
static IaxOrder CheckSequence(IaxSession *s, const IaxRxFrame *f) {
  if (f->oseqno == s->iseqno) {
    if (!KeepsInboundNumber(f)) s->iseqno++;
    return IAX_IN_ORDER;
  }
  if (s->iseqno == 0 && IsTransferCommand(f)) {
    if (IsIaxCommand(f, IAX_CMD_TXREADY) || IsIaxCommand(f, IAX_CMD_TXREL)) s->iseqno++;
    return IAX_IN_ORDER;
  }
  if (KeepsInboundNumber(f) || IsTransferCommand(f)) return IAX_ACCEPTED;
  return IAX_OUT_OF_ORDER;
}

// Duplicates: a frame just behind us is an old one and is acknowledged again; one from
// beyond a gap asks for what is missing.
static void AnswerOutOfOrder(IaxSession *s, const IaxRxFrame *f) {
  IAX_DEBUG("Packet arrived out of order (expecting %d, got %d) (frametype = %d, subclass = %d)\n",
            s->iseqno, f->oseqno, f->type, f->subclass);
  // Serial arithmetic: a frame just behind us across the wrap is an old duplicate.
  if ((int8_t)(uint8_t)(f->oseqno - s->iseqno) < 0) {
    IAX_DEBUG("Acking anyway\n");
    IaxSendAck(s, f->ts, f->iseqno);
  } else {
    IaxSendVnak(s);
  }
}

// Only frames taken in order move the clock that mini frames are read against; an ACK
// carries our own timestamp back, not the peer's.
static void NoteTimestamp(IaxSession *s, const IaxRxFrame *f, IaxOrder order) {
  if (order == IAX_IN_ORDER && !IsIaxCommand(f, IAX_CMD_ACK) && f->ts > s->last_ts)
    s->last_ts = f->ts;
}

// Ended for the engine: acknowledge, report nothing, go once the final frame is acked, or
// at once when the peer says it no longer knows the call: no ACK will ever come.
static IaxEvent *AnswerWhileClosing(IaxSession *s, const IaxRxFrame *f) {
  if (s->aseqno != s->iseqno) IaxSendAck(s, f->ts, f->iseqno);
  if (!s->final_pending || IsIaxCommand(f, IAX_CMD_INVAL)) IaxFreeSession(s);
  return nullptr;
}

static void CopyPayload(IaxEvent *e, const IaxRxFrame *f) {
  e->datalen = f->datalen;
  memcpy(e->data, f->payload, (size_t)f->datalen);
}

static IaxRoute UnknownFrame(const IaxRxFrame *f) {
  switch (f->type) {
    case IAX_FRAME_IAX:
      IAX_DEBUG("Don't know what to do with IAX command %d\n", f->subclass);
      return IAX_ROUTE_NONE;
    case IAX_FRAME_CONTROL:
      IAX_DEBUG("Don't know what to do with AST control %d\n", f->subclass);
      return IAX_ROUTE_NO_ACK;
    case IAX_FRAME_HTML:
      IAX_DEBUG("Don't know how to handle HTML type %d frames\n", f->subclass);
      return IAX_ROUTE_NO_ACK;
    default:
      IAX_DEBUG("Don't know what to do with frame type %d\n", f->type);
      return IAX_ROUTE_NO_ACK;
  }
}

// The event of a frame, by its rule; *e may be replaced or freed by the frame's handler.
static IaxRoute BuildEvent(IaxSession *s, const IaxRxFrame *f, IaxEvent **e) {
  if (f->type == IAX_FRAME_IAX) {
    CopyPayload(*e, f);
    if (IaxParseIes(&(*e)->ies, (*e)->data, f->datalen) < 0) {
      IaxSetLastError("Unable to parse IE's");
      return IAX_ROUTE_NONE;
    }
  }
  const IaxFrameRule *rule = FindRule(f);
  if (!rule) return UnknownFrame(f);
  IaxEvent *event = *e;
  event->etype = rule->etype;
  if (rule->takes & IAX_TAKES_SUBCLASS) event->subclass = f->subclass;
  if (rule->takes & IAX_TAKES_STAMP) event->ts = f->ts;
  if (rule->takes & IAX_TAKES_PAYLOAD) CopyPayload(event, f);
  if (rule->handler) *e = rule->handler(s, f, event);
  return rule->route;
}

// Acknowledges what is owed and hands the event on: now, through the jitter step, or not.
static IaxEvent *Deliver(IaxSession *s, const IaxRxFrame *f, IaxEvent *e, IaxRoute route) {
  // The stack's own answers may have ended the session.
  if (!IaxSessionInList(s)) {
    IaxFreeEvent(e);
    return nullptr;
  }
  if (route != IAX_ROUTE_NO_ACK && s->aseqno != s->iseqno) IaxSendAck(s, f->ts, f->iseqno);
  if (!e || e->etype < 0 || route == IAX_ROUTE_NONE || route == IAX_ROUTE_NO_ACK) {
    IaxFreeEvent(e);
    return nullptr;
  }
  if (route == IAX_ROUTE_QUEUED)
    return IaxJitterSchedule(e, f->ts, f->type == IAX_FRAME_VOICE && !f->retrans);
  return e;
}

IaxEvent *IaxHandleFullFrame(IaxSession *s, unsigned char *buf, int datalen,
                             const struct sockaddr_in *sin) {
  IaxRxFrame f;
  ReadFullFrame(&f, buf, datalen, sin);
  IaxShowFrame(nullptr, buf, 1, sin, datalen);
  AcknowledgeOurFrames(s, &f);
  IaxOrder order = CheckSequence(s, &f);
  if (order == IAX_OUT_OF_ORDER) {
    AnswerOutOfOrder(s, &f);
    return nullptr;
  }
  NoteTimestamp(s, &f, order);
  if (s->closing) return AnswerWhileClosing(s, &f);
  IaxEvent *e = IaxEventNew(s, datalen);
  IaxRoute route = IAX_ROUTE_NONE;
  if (e)
    route = BuildEvent(s, &f, &e);
  else
    IAX_DEBUG("Out of memory\n");
  return Deliver(s, &f, e, route);
}
