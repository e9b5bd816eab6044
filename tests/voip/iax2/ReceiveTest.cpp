// The receive path: splitting, acknowledgements, sequence checks, events and their timing.
#include <errno.h>
#include <string.h>

#include "IaxTestSupport.h"

class IaxRx : public IaxTest {
 protected:
  void SetUp() override {
    IaxTest::SetUp();
    s = Connected(77);
  }
  // A frame from the peer with its next outbound number, acknowledging all we sent.
  Bytes From(int type, int csub, const Bytes &payload = Bytes(), uint32_t ts = 1000) {
    return FullFrame(77, s->callno, ts, s->iseqno, s->oseqno, type, csub, payload);
  }
  std::vector<Parsed> Acks() const {
    std::vector<Parsed> out;
    for (const Parsed &p : SentFrames())
      if (p.type == IAX_FRAME_IAX && p.csub == IAX_CMD_ACK) out.push_back(p);
    return out;
  }
  IaxSession *s = nullptr;
};

TEST_F(IaxRx, ShortDatagramsAreDropped) {
  // A full header cut short, a mini header cut short that would name our peer's call,
  // and a single byte.
  const Bytes datagrams[] = {Bytes(10, 0x80), Bytes{0x00, 77, 0x02}, Bytes{0x80}};
  for (const Bytes &d : datagrams) {
    g_iax.last_error[0] = '\0';
    Deliver(d);
    EXPECT_EQ(nullptr, Poll()) << d.size();
    EXPECT_STREQ("Short header received from 127.0.0.1\n", IaxLastError()) << d.size();
  }
  EXPECT_EQ(nullptr, Poll());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(0, s->iseqno);
  EXPECT_EQ(0u, s->last_ts);
}

TEST_F(IaxRx, AHangupIsAcknowledgedAtOnceAndDeliveredOnTheNextPoll) {
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_HANGUP, IeText(IAX_IE_CAUSE, "Normal Clearing"), 4321));
  EXPECT_EQ(nullptr, Poll());
  std::vector<Parsed> acks = Acks();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(4321u, acks[0].ts);  // echoes the acknowledged frame's stamp
  EXPECT_EQ(1, acks[0].iseq);
  EXPECT_EQ(-1, IaxSessionIsValid(s));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_HANGUP, e->etype);
  EXPECT_STREQ("Normal Clearing", e->ies.cause);
  EXPECT_EQ(0, IaxSessionIsValid(s));
  IaxFreeEvent(e);
}

TEST_F(IaxRx, APingIsAnsweredInTheSamePollAndNeverSeen) {
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_PING, Bytes(), 777));
  EXPECT_EQ(nullptr, Poll());
  std::vector<Parsed> f = SentFrames();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(IAX_CMD_PONG, f.back().csub);
  EXPECT_EQ(777u, f.back().ts);
  EXPECT_TRUE(f.back().Has(IAX_IE_RR_JITTER));
  EXPECT_EQ(nullptr, Poll());
}

TEST_F(IaxRx, ALagRequestIsAnsweredOnThePollThatDeliversIt) {
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_LAGRQ, Bytes(), 555));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(IAX_CMD_LAGRP, LastSent().csub);
  EXPECT_EQ(555u, LastSent().ts);
}

TEST_F(IaxRx, QueuedEventsComeOnePollAfterDirectOnes) {
  struct Case {
    int type, csub;
    int etype;
    bool direct;
  };
  const Case cases[] = {
      {IAX_FRAME_DTMF, '7', IAX_EV_DTMF, true},
      {IAX_FRAME_CONTROL, IAX_CONTROL_RINGING, IAX_EV_RINGING, false},
      {IAX_FRAME_CONTROL, IAX_CONTROL_ANSWER, IAX_EV_ANSWER, false},
      {IAX_FRAME_CONTROL, IAX_CONTROL_CONGESTION, IAX_EV_BUSY, false},
      {IAX_FRAME_IAX, IAX_CMD_QUELCH, IAX_EV_QUELCH, true},
      {IAX_FRAME_IAX, IAX_CMD_UNQUELCH, IAX_EV_UNQUELCH, true},
      {IAX_FRAME_IAX, IAX_CMD_DPREP, IAX_EV_DPREP, true},
      {IAX_FRAME_IAX, IAX_CMD_REGACK, IAX_EV_REGACK, false},
      {IAX_FRAME_TEXT, 0, IAX_EV_TEXT, false},
      {IAX_FRAME_HTML, IAX_HTML_LDCOMPLETE, IAX_EV_LDCOMPLETE, false},
      {IAX_FRAME_CNG, 10, IAX_EV_CNG, false},
  };
  for (const Case &c : cases) {
    Deliver(From(c.type, c.csub));
    IaxEvent *e = Poll();
    if (!c.direct) {
      EXPECT_EQ(nullptr, e) << c.etype;
      e = Poll();
    }
    ASSERT_NE(nullptr, e) << c.etype;
    EXPECT_EQ(c.etype, e->etype);
    IaxFreeEvent(e);
  }
  EXPECT_EQ(0, s->quelch);
}

TEST_F(IaxRx, AnAckCancelsRetransmissionOfEverythingItCovers) {
  IaxSendPing(s);
  IaxSendPing(s);
  IaxSendPing(s);
  size_t before = sent.size();
  Deliver(FullFrame(77, s->callno, 50, 0, 3, IAX_FRAME_IAX, IAX_CMD_ACK));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(3, s->rseqno);
  Advance(100);
  Poll();
  EXPECT_EQ(before, sent.size());  // nothing retransmitted, no ACK for an ACK
}

TEST_F(IaxRx, AnAcknowledgementOutsideTheWindowChangesNothing) {
  IaxSendPing(s);  // only frame 0 is out
  Deliver(FullFrame(77, s->callno, 50, 0, 5, IAX_FRAME_IAX, IAX_CMD_ACK));
  Poll();
  EXPECT_EQ(0, s->rseqno);
  size_t before = sent.size();
  Advance(60);
  Poll();
  EXPECT_EQ(before + 1, sent.size());  // still retransmitted
}

struct OrderCase {
  int expected;  // the session's next inbound number
  int got;       // the frame's outbound number
  bool ack;      // true: old duplicate, ACKed; false: from beyond a gap, VNAKed
};

class OutOfOrder : public IaxRx, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OutOfOrder, OldFramesAreAckedAndFramesFromBeyondAGapVnaked) {
  const OrderCase &c = GetParam();
  s->iseqno = (uint8_t)c.expected;
  Deliver(FullFrame(77, s->callno, 900, c.got, 0, IAX_FRAME_CONTROL, IAX_CONTROL_ANSWER));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());  // and no event later either
  ASSERT_EQ(1u, sent.size());
  Parsed p = LastSent();
  if (c.ack) {
    EXPECT_EQ(IAX_CMD_ACK, p.csub);
    EXPECT_EQ(900u, p.ts);
  } else {
    EXPECT_EQ(IAX_CMD_VNAK, p.csub);
    EXPECT_EQ(c.expected, p.oseq);
    EXPECT_EQ(c.expected, p.iseq);
  }
  EXPECT_EQ(c.expected, s->iseqno);
}

INSTANTIATE_TEST_SUITE_P(Table, OutOfOrder,
                         ::testing::Values(OrderCase{7, 5, true}, OrderCase{7, 9, false},
                                           OrderCase{1, 254, true},   // just behind, across the wrap
                                           OrderCase{254, 2, false},  // ahead, across the wrap
                                           OrderCase{0, 255, true}));

TEST_F(IaxRx, AckAndTransferCommandsPassTheSequenceCheckWithoutMovingIt) {
  s->iseqno = 5;
  s->aseqno = 5;
  Deliver(FullFrame(77, s->callno, 10, 9, 0, IAX_FRAME_IAX, IAX_CMD_ACK));
  Deliver(FullFrame(77, s->callno, 10, 9, 0, IAX_FRAME_IAX, IAX_CMD_TXCNT,
                    IeU32(IAX_IE_TRANSFER_ID, 1)));
  Poll();
  Poll();
  EXPECT_EQ(5, s->iseqno);
  EXPECT_TRUE(sent.empty());
}

TEST_F(IaxRx, AnAckIsOwedOnlyWhenTheInboundNumberMoved) {
  Deliver(From(IAX_FRAME_DTMF, '1'));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  IaxFreeEvent(e);
  ASSERT_EQ(1u, Acks().size());
  // Unknown control subclasses are dropped without an ACK.
  Deliver(From(IAX_FRAME_CONTROL, 6));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(1u, Acks().size());
  // Once a frame of ours has carried the new number, nothing is owed.
  IaxSendDtmf(s, '2');
  Deliver(FullFrame(77, s->callno, 2000, s->iseqno, s->oseqno, IAX_FRAME_IAX, IAX_CMD_ACK));
  Poll();
  EXPECT_EQ(1u, Acks().size());
}

TEST_F(IaxRx, MiniFramesNeedAFullVoiceFrameFirst) {
  Deliver(MiniFrame(77, 100, Bytes{1, 2, 3}));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());  // nothing was queued for later either
  EXPECT_EQ(nullptr, g_iax.queue);
  EXPECT_TRUE(sent.empty());
}

TEST_F(IaxRx, MiniFramesTakeTheUpperBitsOfTheLastFullStamp) {
  uint32_t full_ts = 3 * 65536 + 65520;
  IaxRxElapsedMs(s);
  Advance((int)full_ts);
  Deliver(From(IAX_FRAME_VOICE, IAX_FORMAT_ULAW, Bytes{9, 9}, full_ts));
  Poll();
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_VOICE, e->etype);
  EXPECT_EQ(IAX_FORMAT_ULAW, e->subclass);
  IaxFreeEvent(e);
  Deliver(MiniFrame(77, 16, Bytes{4, 5, 6}));
  EXPECT_EQ(nullptr, Poll());
  e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(3u * 65536 + 16, e->ts);
  EXPECT_EQ(IAX_FORMAT_ULAW, e->subclass);
  EXPECT_EQ(Bytes({4, 5, 6}), Bytes(e->data, e->data + e->datalen));
  IaxFreeEvent(e);
}

TEST_F(IaxRx, AStrayOutOfOrderStampDoesNotMoveTheMiniFrameClock) {
  Deliver(From(IAX_FRAME_VOICE, IAX_FORMAT_ULAW, Bytes{1}, 5000));
  Poll();
  IaxFreeEvent(Poll());
  // A frame from beyond a gap carrying a huge stamp is VNAKed and must not count.
  Deliver(FullFrame(77, s->callno, 0x7fff0000u, s->iseqno + 3, 0, IAX_FRAME_VOICE,
                    IAX_FORMAT_ULAW, Bytes{1}));
  Poll();
  EXPECT_EQ(5000u, s->last_ts);
  Deliver(MiniFrame(77, 5020, Bytes{2}));
  Poll();
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(5020u, e->ts);
  IaxFreeEvent(e);
}

TEST_F(IaxRx, APongStoresTheRoundTripAndTheRemoteReport) {
  IaxSendDtmf(s, '1');  // sets the send origin
  Advance(100);
  IaxSendPing(s);
  uint32_t ping_ts = LastSent().ts;
  ASSERT_EQ(100u, ping_ts);
  Advance(45);
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_PONG,
               Cat({IeU32(IAX_IE_RR_JITTER, 12), IeU32(IAX_IE_RR_LOSS, (3u << 24) | 1000),
                    IeU32(IAX_IE_RR_PACKETS, 500), IeU16(IAX_IE_RR_DELAY, 40),
                    IeU32(IAX_IE_RR_DROPPED, 2), IeU32(IAX_IE_RR_OOO, 7)}),
               ping_ts));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_PONG, e->etype);
  IaxFreeEvent(e);
  EXPECT_EQ(45, s->pingtime);
  const IaxNetStat &r = s->remote_netstats;
  EXPECT_EQ(12, r.jitter);
  EXPECT_EQ(3, r.losspct);
  EXPECT_EQ(1000, r.losscnt);
  EXPECT_EQ(500, r.packets);
  EXPECT_EQ(40, r.delay);
  EXPECT_EQ(2, r.dropped);
  EXPECT_EQ(7, r.ooo);
}

TEST_F(IaxRx, TextAndUrlsArriveAsTerminatedTexts) {
  Deliver(From(IAX_FRAME_TEXT, 0, Bytes{'h', 'i'}));
  Poll();
  IaxEvent *text = Poll();
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(IAX_EV_TEXT, text->etype);
  EXPECT_STREQ("hi", (const char *)text->data);
  EXPECT_EQ(2, text->datalen);
  IaxFreeEvent(text);
  Deliver(From(IAX_FRAME_HTML, IAX_HTML_URL, Bytes{'h', 't', 't', 'p'}));
  Poll();
  IaxEvent *url = Poll();
  ASSERT_NE(nullptr, url);
  EXPECT_EQ(IAX_EV_URL, url->etype);
  EXPECT_STREQ("http", (const char *)url->data);
  IaxFreeEvent(url);
}

TEST_F(IaxRx, UnparsableElementsGiveNoEventButTheFrameIsCounted) {
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_REGACK, Bytes{IAX_IE_USERNAME, 9, 'x'}));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());
  EXPECT_STREQ("Unable to parse IE's", IaxLastError());
  EXPECT_EQ(1, s->iseqno);
  EXPECT_EQ(1u, Acks().size());
}

TEST_F(IaxRx, AnIncomingNewOpensASessionAndCarriesItsCapability) {
  struct sockaddr_in caller = Addr("10.0.0.5", 4569);
  Deliver(FullFrame(900, 0, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_NEW,
                    Cat({IeU16(IAX_IE_VERSION, 2), IeText(IAX_IE_CALLING_NUMBER, "5551234"),
                         IeU32(IAX_IE_FORMAT, IAX_FORMAT_ULAW),
                         IeU32(IAX_IE_CAPABILITY, IAX_FORMAT_ULAW | IAX_FORMAT_GSM)})),
          caller);
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_NEW, e->etype);
  ASSERT_NE(s, e->session);
  EXPECT_EQ(900, e->session->peercallno);
  EXPECT_EQ(IAX_FORMAT_ULAW | IAX_FORMAT_GSM, e->session->capability);
  EXPECT_STREQ("5551234", e->ies.calling_number);
  EXPECT_EQ(IAX_FORMAT_ULAW, (int)e->ies.format);
  IaxFreeEvent(e);
}

TEST_F(IaxRx, LagReplyReportsTheLagAndTheJitter) {
  IaxSendDtmf(s, '1');
  Advance(100);
  IaxSendLagRequest(s);
  uint32_t ts = LastSent().ts;
  Advance(30);
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_LAGRP, Bytes(), ts));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_LAGRP, e->etype);
  EXPECT_EQ(30u, e->ts);
  IaxFreeEvent(e);
}

TEST_F(IaxRx, JitterIsTheFourthLargestLatenessAboveTheSmallest) {
  // Voice frames whose stamps run ahead of the clock by varying amounts.
  const int lateness[] = {50, 10, 40, 30, 20, 60};
  uint32_t ts = 20;
  IaxRxElapsedMs(s);  // fix the receive origin now
  Advance(1000);
  for (int late : lateness) {
    Advance(20);
    int elapsed = IaxRxElapsedMs(s);
    ts = (uint32_t)(elapsed - late);
    Deliver(From(IAX_FRAME_VOICE, IAX_FORMAT_ULAW, Bytes{1}, ts));
    Poll();
    IaxFreeEvent(Poll());
  }
  // History: 994 zeros and the six values; fourth largest 30, smallest 0.
  EXPECT_EQ(30, s->jitter);
}

TEST_F(IaxRx, AVoiceFrameFarOffTheClockIsDropped) {
  Advance(100000);
  IaxRxElapsedMs(s);
  Advance(70000);
  Deliver(From(IAX_FRAME_VOICE, IAX_FORMAT_ULAW, Bytes{1}, 1));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, g_iax.queue);
}

TEST_F(IaxRx, EventsOfAnEndedSessionAreNotDelivered) {
  Deliver(From(IAX_FRAME_CONTROL, IAX_CONTROL_ANSWER));
  EXPECT_EQ(nullptr, Poll());
  IaxFreeSession(s);
  EXPECT_EQ(nullptr, Poll());
}

TEST_F(IaxRx, APongWithABogusStampLeavesRetransmissionSane) {
  IaxSendDtmf(s, '1');
  Advance(100);
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_PONG, Bytes(), 0x7fff0000u));
  IaxFreeEvent(Poll());
  IaxSendLagRequest(s);
  size_t before = sent.size();
  Advance(10);  // the round trip made no sense: the shortest wait applies
  Poll();
  EXPECT_EQ(before + 1, sent.size());
  EXPECT_TRUE(LastSent().retrans);
}

struct EndingCase {
  const char *name;
  int command;
  int etype;
};

class EndingEvent : public IaxRx, public ::testing::WithParamInterface<EndingCase> {};

// The engine finds its call slot by comparing the event's session with the ones it holds,
// after the stack has ended that session: the pointer must still name live memory that no
// new session can take.
TEST_P(EndingEvent, NamesALiveSessionUntilTheEventIsFreed) {
  const EndingCase &c = GetParam();
  Deliver(From(IAX_FRAME_IAX, c.command, IeText(IAX_IE_CAUSE, "bye")));
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(c.etype, e->etype);
  EXPECT_EQ(s, e->session);
  EXPECT_EQ(0, IaxSessionIsValid(e->session));
  struct sockaddr_in where;
  IaxGetPeerAddress(&where, e->session);
  EXPECT_FALSE(IaxAddressDiffers(&where, &peer));
  IaxSession *next = IaxCreateSession();
  EXPECT_NE(e->session, next);
  IaxFreeEvent(e);
  EXPECT_EQ(0, IaxSessionIsValid(s));
}

INSTANTIATE_TEST_SUITE_P(Table, EndingEvent,
                         ::testing::Values(EndingCase{"Hangup", IAX_CMD_HANGUP, IAX_EV_HANGUP},
                                           EndingCase{"Inval", IAX_CMD_INVAL, IAX_EV_HANGUP},
                                           EndingCase{"Reject", IAX_CMD_REJECT, IAX_EV_REJECT}),
                         [](const ::testing::TestParamInfo<EndingCase> &i) {
                           return std::string(i.param.name);
                         });

TEST_F(IaxRx, AnEventMayOutliveItsSessionWhicheverWayTheSessionEnds) {
  struct sockaddr_in where;
  // The engine destroys a registration session while it still holds the reply.
  Deliver(From(IAX_FRAME_IAX, IAX_CMD_REGACK));
  Poll();
  IaxEvent *reply = Poll();
  ASSERT_NE(nullptr, reply);
  IaxDestroySession(s);
  IaxGetPeerAddress(&where, reply->session);
  EXPECT_FALSE(IaxAddressDiffers(&where, &peer));
  EXPECT_NE(reply->session, IaxCreateSession());
  // The stack is shut down under an event the engine has not freed yet.
  IaxEvent *held = IaxEventNew(Connected(78), 0);
  IaxShutdown();
  EXPECT_EQ(nullptr, g_iax.sessions);
  IaxGetPeerAddress(&where, held->session);
  EXPECT_FALSE(IaxAddressDiffers(&where, &peer));
  IaxFreeEvent(reply);
  IaxFreeEvent(held);  // and then no leak and no double free
}

static const char *ScreenOutTenNet(const struct sockaddr_in *from) {
  return (ntohl(from->sin_addr.s_addr) >> 24) == 10 ? "Not from you" : nullptr;
}

struct StrangerCase {
  const char *name;
  int command;
  int answer;
  int ie;
  std::string value;
};

class StrangersFrame : public IaxRx, public ::testing::WithParamInterface<StrangerCase> {};

// A POKE, or a NEW the screen refuses, costs one datagram: no session, nothing queued,
// nothing retransmitted.
TEST_P(StrangersFrame, IsAnsweredOnceWithoutASession) {
  const StrangerCase &c = GetParam();
  IaxSetCallScreen(ScreenOutTenNet);
  struct sockaddr_in stranger = Addr("10.0.0.99", 4569);
  Deliver(FullFrame(300, 0, 1234, 0, 0, IAX_FRAME_IAX, c.command, IeU16(IAX_IE_VERSION, 2)),
          stranger);
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());
  ASSERT_EQ(1u, sent.size());
  Parsed p = LastSent();
  EXPECT_EQ(IAX_FRAME_IAX, p.type);
  EXPECT_EQ(c.answer, p.csub);
  EXPECT_EQ(c.value, p.Ie(c.ie));
  EXPECT_EQ(300, p.dcall);
  EXPECT_EQ(0, p.scall);
  EXPECT_EQ(1234u, p.ts);
  EXPECT_EQ(1, p.iseq);
  EXPECT_FALSE(IaxAddressDiffers(&sent[0].to, &stranger));
  EXPECT_EQ(s, g_iax.sessions);
  EXPECT_EQ(nullptr, s->next);
  EXPECT_EQ(nullptr, g_iax.queue);
  EXPECT_EQ(nullptr, PollFor(80000, 1000));
  EXPECT_EQ(1u, sent.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrangersFrame,
    ::testing::Values(
        StrangerCase{"Poke", IAX_CMD_POKE, IAX_CMD_PONG, IAX_IE_RR_JITTER, std::string(4, '\0')},
        StrangerCase{"RefusedNew", IAX_CMD_NEW, IAX_CMD_REJECT, IAX_IE_CAUSE, "Not from you"}),
    [](const ::testing::TestParamInfo<StrangerCase> &i) { return std::string(i.param.name); });

TEST_F(IaxRx, ACallerTheScreenLetsInOpensItsSession) {
  IaxSetCallScreen(ScreenOutTenNet);
  Deliver(FullFrame(901, 0, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_NEW, IeU16(IAX_IE_VERSION, 2)));
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_NEW, e->etype);
  EXPECT_NE(s, e->session);
  EXPECT_EQ(901, e->session->peercallno);
  IaxFreeEvent(e);
}

// Under a flood of datagrams that give no event, the engine, which stops polling at the
// first none, must still reach the voice behind them.
class IaxFlood : public IaxRx {
 protected:
  void SetUp() override {
    IaxRx::SetUp();
    IaxSetCallScreen(ScreenOutTenNet);
  }
  // n datagrams that give no event, in turn: a PING (answered by the stack), the same frame
  // again, an ACK, a POKE and a refused NEW from a stranger, a cut header. Gives the peer's
  // next outbound number behind them.
  int DeliverQuiet(int n) {
    struct sockaddr_in stranger = Addr("10.0.0.99", 4569);
    int oseq = s->iseqno;
    for (int i = 0; i < n; i++) {
      switch (i % 6) {
        case 0:
          Deliver(FullFrame(77, s->callno, 1000, oseq++, 0, IAX_FRAME_IAX, IAX_CMD_PING));
          break;
        case 1:
          Deliver(FullFrame(77, s->callno, 1000, oseq - 1, 0, IAX_FRAME_IAX, IAX_CMD_PING));
          break;
        case 2:
          Deliver(FullFrame(77, s->callno, 1000, oseq, 0, IAX_FRAME_IAX, IAX_CMD_ACK));
          break;
        case 3:
          Deliver(FullFrame(300 + i, 0, 5, 0, 0, IAX_FRAME_IAX, IAX_CMD_POKE), stranger);
          break;
        case 4:
          Deliver(FullFrame(300 + i, 0, 5, 0, 0, IAX_FRAME_IAX, IAX_CMD_NEW,
                            IeU16(IAX_IE_VERSION, 2)),
                  stranger);
          break;
        default:
          Deliver(Bytes(10, 0x80), stranger);
      }
    }
    return oseq;
  }
  Bytes Voice(int oseq) {
    return FullFrame(77, s->callno, 1000, oseq, 0, IAX_FRAME_VOICE, IAX_FORMAT_ULAW, Bytes{1, 2});
  }
  Bytes Dtmf(int oseq) { return FullFrame(77, s->callno, 1000, oseq, 0, IAX_FRAME_DTMF, '5'); }
  static int Answers(const std::vector<Parsed> &frames, int command) {
    int n = 0;
    for (const Parsed &p : frames) n += p.type == IAX_FRAME_IAX && p.csub == command;
    return n;
  }
};

TEST_F(IaxFlood, ADirectEventBehindAFullPollOfQuietDatagramsComesOutOfThatPoll) {
  Deliver(Dtmf(DeliverQuiet(IAX_READS_PER_POLL - 1)));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_DTMF, e->etype);
  IaxFreeEvent(e);
  EXPECT_TRUE(inbox.empty());
  std::vector<Parsed> f = SentFrames();
  EXPECT_GT(Answers(f, IAX_CMD_PONG), 0);
  EXPECT_GT(Answers(f, IAX_CMD_REJECT), 0);
  EXPECT_EQ(nullptr, Poll());
}

// The voice is read by the same poll, and, queued, comes out on the next one as ever: the
// poll reads nothing past it, so a later frame's event cannot overtake it.
TEST_F(IaxFlood, VoiceBehindQuietDatagramsIsReadByThatPollAndComesOutNext) {
  int oseq = DeliverQuiet(IAX_READS_PER_POLL - 1);
  Deliver(Voice(oseq));
  Deliver(Dtmf(oseq + 1));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(1u, inbox.size());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_VOICE, e->etype);
  IaxFreeEvent(e);
  e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_DTMF, e->etype);
  IaxFreeEvent(e);
}

TEST_F(IaxFlood, AnEndlessFloodEndsEachPollAtItsBound) {
  Deliver(Voice(s->iseqno));
  Deliver(FullFrame(300, 0, 5, 0, 0, IAX_FRAME_IAX, IAX_CMD_NEW, IeU16(IAX_IE_VERSION, 2)),
          Addr("10.0.0.99", 4569));
  endless = true;
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_VOICE, e->etype);
  IaxFreeEvent(e);
  for (int poll = 1; poll <= 3; poll++) {
    EXPECT_EQ(nullptr, Poll());
    EXPECT_EQ(poll * IAX_READS_PER_POLL, Answers(SentFrames(), IAX_CMD_REJECT));
  }
}

#ifdef _WIN32
static const int kPeerUnreachable = WSAECONNRESET, kNetworkDown = WSAENETDOWN;
#else
static const int kPeerUnreachable = ECONNREFUSED, kNetworkDown = ENETDOWN;
#endif

// A refused caller whose port is closed answers our REJECT with a port unreachable, which
// the socket reports on a later receive: that must not end the poll either.
TEST_F(IaxFlood, OnlyAReportOfAnUnreachablePeerLetsThePollReadOn) {
  struct Case {
    int error;
    bool reads_on;
  };
  for (const Case &c : {Case{kPeerUnreachable, true}, Case{kNetworkDown, false}}) {
    g_iax.last_error[0] = '\0';
    int oseq = DeliverQuiet(5);
    DeliverError(c.error);
    Deliver(Dtmf(oseq));
    IaxEvent *e = Poll();
    if (!c.reads_on) {
      EXPECT_EQ(nullptr, e) << c.error;
      EXPECT_EQ(0u, std::string(IaxLastError()).find("Read error on network socket: "))
          << IaxLastError();
      e = Poll();
    } else {
      EXPECT_STREQ("", IaxLastError());
    }
    ASSERT_NE(nullptr, e) << c.error;
    EXPECT_EQ(IAX_EV_DTMF, e->etype);
    IaxFreeEvent(e);
  }
}
