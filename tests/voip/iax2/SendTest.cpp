// Sending: timestamps, mini and full frames, sequence numbers, retransmission and give-up.
#include <string.h>

#include <functional>

#include "IaxTestSupport.h"

static const unsigned char kVoice[20] = {1, 2, 3};

static int SendIax(IaxSession *s, int cmd) {
  return IaxSendCommand(s, IAX_FRAME_IAX, cmd, 0, nullptr, 0, -1);
}

TEST_F(IaxTest, PlainFramesNeverGoBackAndDoNotMoveTheLastSentStamp) {
  IaxSession *s = Connected();
  SendIax(s, IAX_CMD_PING);  // at the origin's own millisecond: 0 is not above 0
  SendIax(s, IAX_CMD_PING);  // same millisecond again
  Advance(500);
  SendIax(s, IAX_CMD_PING);
  std::vector<Parsed> f = SentFrames();
  ASSERT_EQ(3u, f.size());
  EXPECT_EQ(3u, f[0].ts);
  EXPECT_EQ(3u, f[1].ts);
  EXPECT_EQ(500u, f[2].ts);
  EXPECT_EQ(0u, s->lastsent);
}

TEST_F(IaxTest, OtherFramesNearTheLastStampStepByThree) {
  IaxSession *s = Connected();
  SendIax(s, IAX_CMD_PING);  // sets the origin
  Advance(1000);
  IaxSendDtmf(s, '5');  // 1000 is more than 240 from 0
  Advance(100);
  IaxSendDtmf(s, '6');  // within 240 ms of 1000: 1003
  Advance(1);
  IaxAnswer(s);  // 1006
  std::vector<Parsed> f = SentFrames();
  EXPECT_EQ(1000u, f[1].ts);
  EXPECT_EQ(1003u, f[2].ts);
  EXPECT_EQ(1006u, f[3].ts);
  EXPECT_EQ('5', f[1].csub);
}

TEST_F(IaxTest, VoiceStampsFollowThePredictionThroughJitter) {
  IaxSession *s = Connected();
  SendIax(s, IAX_CMD_PING);
  Advance(1007);
  // Send calls jitter around a 20 ms cadence; stamps stay exactly 20 ms apart.
  const int gaps[] = {0, 31, 9, 20, 40, 0, 20, 20, 200};
  std::vector<uint32_t> stamps;
  for (int g : gaps) {
    Advance(g);
    ASSERT_GT(IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160), 0);
    stamps.push_back(s->lastsent);
  }
  EXPECT_EQ(1020u, stamps[0]);  // a fresh prediction rounds up to a multiple of 20
  for (size_t i = 1; i < stamps.size(); i++) EXPECT_EQ(stamps[i - 1] + 20, stamps[i]) << i;

  EXPECT_EQ(1180u, stamps.back());

  // A gap of more than 240 ms starts a new prediction from the real time. The origin has
  // drifted by a tenth of each miss (0, -1, -1, 0, -1, -1, 0, +17 ms: 13 ms later), so the
  // real time is 2347 - 13 = 2334 ms, rounded up to 2340.
  Advance(1000);
  IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);
  EXPECT_EQ(2340u, s->lastsent);
}

TEST_F(IaxTest, ComfortNoiseEndsThePrediction) {
  IaxSession *s = Connected();
  SendIax(s, IAX_CMD_PING);
  Advance(1000);
  IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);
  IaxSendCng(s, 10, nullptr, 0);
  EXPECT_EQ(0, s->notsilenttx);
  Advance(107);
  IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);
  EXPECT_EQ(1120u, s->lastsent);  // from the real clock (1107) rounded up, not 1020
}

// The peer refuses a voice frame stamped 0 or behind the one before.
TEST_F(IaxTest, AVoiceStampIsNeverZeroAndNeverGoesBack) {
  struct Case {
    const char *name;
    std::function<void(IaxSession *)> before;  // what happened just before, in this ms
  };
  const Case cases[] = {
      {"first frame at the send origin", [](IaxSession *) {}},
      {"send clock restarted by a transfer",
       [this](IaxSession *s) {
         for (int i = 0; i < 50; i++) {
           Advance(20);
           IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);
         }
         IaxSendTransferRelease(s, 88);
       }},
      {"a run of other frames",
       [this](IaxSession *s) {
         SendIax(s, IAX_CMD_PING);  // sets the origin
         Advance(1000);
         IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);
         for (char d : std::string("0123456789")) IaxSendDtmf(s, d);
         Advance(20);
       }},
  };
  for (const Case &c : cases) {
    IaxSession *s = Connected();
    c.before(s);
    uint32_t last = s->lastsent;
    size_t count = sent.size();
    EXPECT_GT(IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160), 0) << c.name;
    EXPECT_EQ(count + 1, sent.size()) << c.name;
    EXPECT_NE(0u, s->lastsent) << c.name;
    EXPECT_GT(s->lastsent, last) << c.name;
    // The frames after it go on from there.
    Advance(20);
    EXPECT_GT(IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160), 0) << c.name;
    EXPECT_GT(s->lastsent, last + 3) << c.name;
  }
}

TEST_F(IaxTest, VoiceGoesMiniUntilTheFormatChangesOrTheStampCrosses16Bits) {
  IaxSession *s = Connected();
  SendIax(s, IAX_CMD_PING);
  Advance(65480);
  struct Step {
    int format;
    bool full;
  };
  const Step steps[] = {{IAX_FORMAT_ULAW, true},   // 65480: first voice frame
                        {IAX_FORMAT_ULAW, false},  // 65500
                        {IAX_FORMAT_ULAW, false},  // 65520
                        {IAX_FORMAT_ULAW, true},   // 65540: upper 16 bits changed
                        {IAX_FORMAT_ULAW, false},  // 65560
                        {IAX_FORMAT_G729A, true},  // format change
                        {IAX_FORMAT_G729A, false}};
  for (const Step &st : steps) {
    sent.clear();
    ASSERT_GT(IaxSendVoice(s, st.format, kVoice, 20, 160), 0);
    Parsed p = LastSent();
    EXPECT_EQ(st.full, p.full) << s->lastsent;
    if (p.full) {
      EXPECT_EQ(IAX_FRAME_VOICE, p.type);
      EXPECT_EQ(IaxCompressSubclass(st.format), p.csub);
      EXPECT_EQ(s->lastsent, p.ts);
    } else {
      EXPECT_EQ(s->lastsent & 0xffff, p.ts);
      EXPECT_EQ(s->callno, p.scall);
      EXPECT_EQ(Bytes(kVoice, kVoice + 20), p.payload);
    }
    Advance(20);
  }
}

TEST_F(IaxTest, SequenceNumbersCountReliableFullFramesAndWrap) {
  IaxSession *s = Connected(77);
  s->oseqno = 254;
  s->iseqno = 9;
  SendIax(s, IAX_CMD_PING);
  Advance(10);
  IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);  // full: takes a number
  Advance(20);
  IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160);  // mini: takes none
  IaxSendCommandImmediate(s, IAX_FRAME_IAX, IAX_CMD_ACK, 5, nullptr, 0, 42);
  SendIax(s, IAX_CMD_PING);
  std::vector<Parsed> f = SentFrames();
  ASSERT_EQ(5u, f.size());
  EXPECT_EQ(254, f[0].oseq);
  EXPECT_EQ(255, f[1].oseq);
  EXPECT_FALSE(f[2].full);
  EXPECT_EQ(42, f[3].oseq);  // the number given
  EXPECT_EQ(0, f[4].oseq);   // wrapped
  for (const Parsed &p : f) {
    if (!p.full) continue;
    EXPECT_EQ(9, p.iseq);
    EXPECT_EQ(77, p.dcall);
    EXPECT_EQ(s->callno, p.scall);
  }
  EXPECT_EQ(9, s->aseqno);
}

// Times (ms after the first transmission) of every retransmission, and of the give-up.
static std::vector<int> TransmissionTimes(IaxTest *t, std::vector<SentDatagram> &sent,
                                          int limit_ms, IaxEvent **given_up, int *given_up_at) {
  std::vector<int> times;
  size_t seen = sent.size();
  *given_up = nullptr;
  for (int ms = 1; ms <= limit_ms; ms++) {
    IaxTest::now = IaxAddMs(IaxTest::now, 1);
    IaxEvent *e = IaxGetEvent(0);
    while (seen < sent.size()) {
      times.push_back(ms);
      seen++;
    }
    if (e) {
      *given_up = e;
      *given_up_at = ms;
      break;
    }
  }
  (void)t;
  return times;
}

TEST_F(IaxTest, RetransmissionBacksOffAndGivesUpAfter75Seconds) {
  IaxSession *s = Connected();
  SendIax(s, IAX_CMD_LAGRQ);
  Bytes first = sent[0].bytes;
  IaxEvent *e = nullptr;
  int at = 0;
  std::vector<int> times = TransmissionTimes(this, sent, 80000, &e, &at);
  EXPECT_EQ((std::vector<int>{60, 300, 1260, 5100, 15100, 25100, 35100, 45100, 55100, 65100}),
            times);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(75100, at);
  EXPECT_EQ(IAX_EV_TIMEOUT, e->etype);
  EXPECT_EQ(s, e->session);
  EXPECT_EQ(0, e->datalen);
  IaxFreeEvent(e);

  // A retransmission differs from the first datagram only in the mark on the destination.
  Bytes again = sent[1].bytes;
  ASSERT_EQ(first.size(), again.size());
  EXPECT_EQ(first[2] | 0x80, again[2]);
  again[2] = first[2];
  EXPECT_EQ(first, again);
}

TEST_F(IaxTest, ALongerRoundTripStretchesTheFirstWait) {
  IaxSession *s = Connected();
  s->pingtime = 400;
  SendIax(s, IAX_CMD_LAGRQ);
  IaxEvent *e = nullptr;
  int at = 0;
  std::vector<int> times = TransmissionTimes(this, sent, 4000, &e, &at);
  ASSERT_GE(times.size(), 2u);
  EXPECT_EQ(800, times[0]);
  EXPECT_EQ(800 + 3200, times[1]);
}

TEST_F(IaxTest, TransferFramesGiveUpAfterNineSecondsWithATransferReject) {
  IaxSession *s = Connected();
  s->transferring = 1;
  s->transfer = Addr("10.0.0.8", 4569);
  s->transfercallno = 55;
  s->transferid = 5;
  IaxSendTransferConnect(s);
  IaxEvent *e = nullptr;
  int at = 0;
  std::vector<int> times = TransmissionTimes(this, sent, 9300, &e, &at);
  EXPECT_EQ(nullptr, e);
  ASSERT_EQ(11u, times.size());
  EXPECT_EQ((std::vector<int>{60, 300, 1260, 2260, 3260, 4260, 5260, 6260, 7260, 8260}),
            std::vector<int>(times.begin(), times.end() - 1));
  EXPECT_EQ(9260, times.back());
  Parsed txrej = LastSent();
  EXPECT_EQ(IAX_CMD_TXREJ, txrej.csub);
  EXPECT_EQ(55, txrej.dcall);
  EXPECT_EQ(5u, txrej.IeNum(IAX_IE_TRANSFER_ID));
  EXPECT_FALSE(IaxAddressDiffers(&sent.back().to, &s->transfer));
}

TEST_F(IaxTest, AnAckIsNeverRetransmitted) {
  IaxSession *s = Connected();
  IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_ACK, 7, nullptr, 0, 3);
  IaxEvent *e = nullptr;
  int at = 0;
  EXPECT_TRUE(TransmissionTimes(this, sent, 2000, &e, &at).empty());
  EXPECT_EQ(1u, sent.size());
}

TEST_F(IaxTest, FramesWithoutAUsableSessionOrStampAreRefused) {
  EXPECT_EQ(-1, IaxSendPing(nullptr));
  EXPECT_STREQ("No private structure for packet?\n", IaxLastError());
  IaxSession *s = Connected();
  IaxSession *gone = IaxCreateSession();
  IaxFreeSession(gone);
  if (gone != s) {
    EXPECT_EQ(-1, IaxSendPing(gone));
  }
  // An explicit stamp is sent as it is; a computed one is never 0.
  IaxSendCommand(s, IAX_FRAME_IAX, IAX_CMD_PONG, 1234, nullptr, 0, -1);
  EXPECT_EQ(1234u, LastSent().ts);
}

TEST_F(IaxTest, AFinalHangupIsRetransmittedUntilThePeerAnswersThenTheSessionGoes) {
  // ACK: the HANGUP arrived. INVAL: the peer has forgotten the call (its ACK of our HANGUP
  // was lost) and no ACK will ever come; retransmitting on would only earn more INVALs.
  for (int answer : {IAX_CMD_ACK, IAX_CMD_INVAL}) {
    SCOPED_TRACE(answer);
    IaxSession *s = Connected(77);
    ASSERT_GT(IaxHangup(s, nullptr), 0);
    Parsed hangup = LastSent();
    EXPECT_EQ(IAX_CMD_HANGUP, hangup.csub);
    EXPECT_EQ("Normal clearing", hangup.Ie(IAX_IE_CAUSE));
    EXPECT_EQ(0, IaxSessionIsValid(s));  // ended for the engine at once
    EXPECT_TRUE(IaxSessionInList(s));
    EXPECT_EQ(-1, IaxSendVoice(s, IAX_FORMAT_ULAW, kVoice, 20, 160));  // closed to new work

    Advance(60);
    EXPECT_EQ(nullptr, Poll());
    EXPECT_TRUE(LastSent().retrans);

    // The peer's answer frees the session; nothing is reported upward.
    Deliver(FullFrame(77, s->callno, hangup.ts, 0, hangup.oseq + 1, IAX_FRAME_IAX, answer));
    EXPECT_EQ(nullptr, Poll());
    EXPECT_FALSE(IaxSessionInList(s));
    size_t n = sent.size();
    Advance(20000);
    EXPECT_EQ(nullptr, Poll());
    EXPECT_EQ(n, sent.size());
  }
}

TEST_F(IaxTest, AnUnacknowledgedFinalFrameEndsQuietlyWhenItsRetriesRunOut) {
  IaxSession *s = Connected(77);
  IaxReject(s, "Call rejected manually.");
  EXPECT_EQ("Call rejected manually.", LastSent().Ie(IAX_IE_CAUSE));
  IaxEvent *e = nullptr;
  int at = 0;
  std::vector<int> times = TransmissionTimes(this, sent, 80000, &e, &at);
  EXPECT_EQ(nullptr, e);  // no TIMEOUT for a session the engine has already let go
  EXPECT_EQ(10u, times.size());
  EXPECT_FALSE(IaxSessionInList(s));
}

TEST_F(IaxTest, AFinalFrameThatCannotBeSentStillFreesTheSession) {
  IaxSession *s = Connected(77);
  send_result = -1;
  EXPECT_EQ(-1, IaxHangup(s, "Dumped Call"));
  EXPECT_FALSE(IaxSessionInList(s));
  send_result = 0;
  Advance(100000);
  EXPECT_EQ(nullptr, PollFor(100, 10));
  EXPECT_EQ(1u, sent.size());
}

TEST_F(IaxTest, FramesBeforeAFinalHangupKeepGoingSoThePeerCanReachIt) {
  IaxSession *s = Connected(77);
  IaxSendDtmf(s, '1');  // oseq 0, lost on the way
  IaxHangup(s, nullptr);  // oseq 1: the peer takes it only after frame 0
  sent.clear();
  Advance(60);
  EXPECT_EQ(nullptr, Poll());
  std::vector<Parsed> again = SentFrames();
  ASSERT_EQ(2u, again.size());
  EXPECT_EQ(IAX_FRAME_DTMF, again[0].type);
  EXPECT_EQ(IAX_CMD_HANGUP, again[1].csub);
  // Acknowledging only the DTMF keeps the session; acknowledging the HANGUP ends it.
  Deliver(FullFrame(77, s->callno, 1, 0, 1, IAX_FRAME_IAX, IAX_CMD_ACK));
  Poll();
  EXPECT_TRUE(IaxSessionInList(s));
  Deliver(FullFrame(77, s->callno, 2, 0, 2, IAX_FRAME_IAX, IAX_CMD_ACK));
  Poll();
  EXPECT_FALSE(IaxSessionInList(s));
}

TEST_F(IaxTest, AnUnansweredTransferRejectEndsTheTransferInsteadOfRepeatingForever) {
  IaxSession *s = Connected();
  s->transferring = 1;
  s->transfer = Addr("10.0.0.8", 4569);
  s->transfercallno = 55;
  IaxSendTransferConnect(s);
  IaxEvent *e = nullptr;
  int at = 0;
  TransmissionTimes(this, sent, 30000, &e, &at);
  int txrej = 0;
  for (const Parsed &p : SentFrames()) txrej += p.csub == IAX_CMD_TXREJ;
  EXPECT_EQ(11, txrej);  // sent, then retransmitted ten times, then given up
  EXPECT_EQ(0, s->transferring);
  EXPECT_EQ(nullptr, g_iax.queue);
}
