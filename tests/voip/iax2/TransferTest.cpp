// Native transfer, as transferred endpoint and as bridging side, and quelch.
#include <string.h>

#include "IaxTestSupport.h"

// A connected session is taken through call transfer frames, first as the endpoint being handed
// over and then as the bridge between two legs, with quelch tested at the end. Frames are built by
// hand, passed in with Deliver and handled by Poll, and the tests then read the session's fields
// and the frames collected in sent. StartTransfer puts the session in transfer state 1, and the
// tests of connect, accept, release and reject continue from there. The numbers it announces, call
// 77 and transfer ID 5 at far_end, have to agree with the frames those tests send.
class IaxTransfer : public IaxTest {
 protected:
  void SetUp() override {
    IaxTest::SetUp();
    s = Connected(70);
  }
  // The sequence numbers are the session's own, swapped to give the peer's view: what we expect
  // next is what it sends. They are read when the frame is built, so build it just before
  // delivering it, after any change to the session.
  Bytes FromServer(int cmd, const Bytes &ies, uint32_t ts = 500) {
    return FullFrame(70, s->callno, ts, s->iseqno, s->oseqno, IAX_FRAME_IAX, cmd, ies);
  }
  void StartTransfer() {
    Deliver(FromServer(IAX_CMD_TXREQ, Cat({IeAddr(IAX_IE_APPARENT_ADDRESS, "10.0.0.8", 4600),
                                           IeU16(IAX_IE_CALL_NUMBER, 77),
                                           IeU32(IAX_IE_TRANSFER_ID, 5)})));
    ASSERT_EQ(nullptr, Poll());
  }
  IaxSession *s = nullptr;
  // Must equal the address that StartTransfer announces, since the tests compare against it and
  // send from it.
  struct sockaddr_in far_end = Addr("10.0.0.8", 4600);
};

TEST_F(IaxTransfer, ARequestWithAnAddressSendsConnectThere) {
  s->svoiceformat = IAX_FORMAT_ULAW;
  // Any number but 0 would do: it tells the session's counter from the zeros expected in the
  // connect frame.
  s->oseqno = 9;
  StartTransfer();
  EXPECT_EQ(1, s->transferring);
  EXPECT_EQ(-1, s->svoiceformat);
  std::vector<Parsed> f = SentFrames();
  const Parsed *txcnt = nullptr;
  size_t at = 0;
  // Parsed frames are matched to their destination by index, so this relies on SentFrames keeping
  // the order of sent.
  for (size_t i = 0; i < f.size(); i++)
    if (f[i].csub == IAX_CMD_TXCNT) txcnt = &f[i], at = i;
  ASSERT_NE(nullptr, txcnt);
  EXPECT_FALSE(IaxAddressDiffers(&sent[at].to, &far_end));
  EXPECT_EQ(77, txcnt->dcall);
  EXPECT_EQ(0, txcnt->oseq);
  EXPECT_EQ(0, txcnt->iseq);
  EXPECT_EQ(5u, txcnt->IeNum(IAX_IE_TRANSFER_ID));
  EXPECT_EQ(9, s->oseqno);  // the transfer path does not count
}

TEST_F(IaxTransfer, ARequestWithoutAWholeAddressIsIgnored) {
  Deliver(FromServer(IAX_CMD_TXREQ, IeU16(IAX_IE_CALL_NUMBER, 77)));
  EXPECT_EQ(nullptr, Poll());
  // Here the address element is present but holds only two bytes, too few for an IPv4 address.
  Deliver(FromServer(IAX_CMD_TXREQ, Cat({{IAX_IE_APPARENT_ADDRESS, 2, 0x11, 0xf8},
                                         IeU16(IAX_IE_CALL_NUMBER, 77)})));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(0, s->transferring);
  for (const Parsed &p : SentFrames()) EXPECT_NE(IAX_CMD_TXCNT, p.csub);
}

// One connect attempt: where it comes from, the transfer ID it carries, and whether an accept must
// be sent back.
struct ConnectCase {
  const char *name;
  const char *ip;
  int port;
  uint32_t id;
  bool answered;
};

class TransferConnect : public IaxTransfer, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(TransferConnect, IsHonouredOnlyFromTheAnnouncedAddressWithTheAnnouncedId) {
  const ConnectCase &c = GetParam();
  StartTransfer();
  sent.clear();
  struct sockaddr_in from = Addr(c.ip, c.port);
  // A third party cannot match the session by the transfer address, so it aims at the peer's.
  Deliver(FullFrame(77, s->callno, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_TXCNT,
                    IeU32(IAX_IE_TRANSFER_ID, c.id)),
          from);
  EXPECT_EQ(nullptr, Poll());
  bool accepted = false;
  for (const Parsed &p : SentFrames()) accepted |= p.csub == IAX_CMD_TXACC;
  EXPECT_EQ(c.answered, accepted);
}

// Each refused row breaks one condition: WrongId has the right address but ID 6 instead of 5,
// FromThePeer has the right ID but comes from the current peer's address.
INSTANTIATE_TEST_SUITE_P(
    Table, TransferConnect,
    ::testing::Values(ConnectCase{"Genuine", "10.0.0.8", 4600, 5, true},
                      ConnectCase{"WrongId", "10.0.0.8", 4600, 6, false},
                      ConnectCase{"FromThePeer", "127.0.0.1", 4569, 5, false}),
    [](const ::testing::TestParamInfo<ConnectCase> &i) { return std::string(i.param.name); });

TEST_F(IaxTransfer, AnAcceptFromTheOtherEndMakesUsReady) {
  StartTransfer();
  IaxSendPing(s);  // a frame that the accept stops retransmitting
  Deliver(FullFrame(77, s->callno, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_TXACC,
                    IeU32(IAX_IE_TRANSFER_ID, 5)),
          far_end);
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(2, s->transferring);
  Parsed ready = LastSent();
  EXPECT_EQ(IAX_CMD_TXREADY, ready.csub);
  // The ready message goes to the old peer and carries our own call number, not the 77 of the far
  // end.
  EXPECT_EQ((uint32_t)s->callno, ready.IeNum(IAX_IE_CALL_NUMBER));
  EXPECT_FALSE(IaxAddressDiffers(&sent.back().to, &peer));
  for (IaxSchedEntry *e = g_iax.queue; e; e = e->next) {
    if (e->frame && e->frame->af.subclass == IAX_CMD_PING) {
      EXPECT_EQ(-1, e->frame->retries);
    }
  }
}

TEST_F(IaxTransfer, AReleaseSwitchesTheSessionToItsNewPeer) {
  StartTransfer();
  // StartTransfer has reset the format to -1, so it is set again here; the full voice frame at the
  // end then shows that the release cleared it.
  s->svoiceformat = IAX_FORMAT_ULAW;
  s->pingtime = 300;
  // Timestamp 900 differs from the helper's default of 500, so the acknowledgement can be tied to
  // this frame.
  Deliver(FromServer(IAX_CMD_TXREL, IeU16(IAX_IE_CALL_NUMBER, 88), 900));
  IaxEvent *e = Poll();  // delivered directly
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_TRANSFER, e->etype);
  IaxFreeEvent(e);
  Parsed ack = LastSent();
  EXPECT_EQ(IAX_CMD_ACK, ack.csub);
  EXPECT_EQ(900u, ack.ts);
  EXPECT_FALSE(IaxAddressDiffers(&s->peeraddr, &far_end));
  // The number comes from the release itself, 88, and replaces the 77 announced in the request.
  EXPECT_EQ(88, s->peercallno);
  EXPECT_EQ(0, s->transferring);
  EXPECT_EQ(0, s->oseqno);
  EXPECT_EQ(0, s->iseqno);
  EXPECT_EQ(30, s->pingtime);
  IaxSendDtmf(s, '1');  // starts the new time origin
  sent.clear();
  Advance(20);
  IaxSendVoice(s, IAX_FORMAT_ULAW, (const unsigned char *)"v", 1, 160);
  EXPECT_TRUE(LastSent().full);
  EXPECT_EQ(88, LastSent().dcall);
  EXPECT_FALSE(IaxAddressDiffers(&sent.back().to, &far_end));
}

TEST_F(IaxTransfer, AReleaseOutsideATransferIsOnlyAcknowledged) {
  // Values a switch would overwrite: a release during a transfer puts oseqno at 0 and pingtime at
  // 30.
  s->oseqno = 4;
  s->rseqno = 4;
  s->pingtime = 300;
  Deliver(FromServer(IAX_CMD_TXREL, IeU16(IAX_IE_CALL_NUMBER, 88)));
  EXPECT_EQ(nullptr, Poll());
  // A second poll shows that no event was left waiting behind the first.
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(IAX_CMD_ACK, LastSent().csub);
  EXPECT_EQ(70, s->peercallno);
  EXPECT_EQ(4, s->oseqno);
  EXPECT_EQ(300, s->pingtime);
}

TEST_F(IaxTransfer, ARejectCancelsTheTransfer) {
  StartTransfer();
  Deliver(FromServer(IAX_CMD_TXREJ, IeU32(IAX_IE_TRANSFER_ID, 5)));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_TXREJ, e->etype);
  IaxFreeEvent(e);
  EXPECT_EQ(0, s->transferring);
  // The announced address is wiped as well as the state.
  EXPECT_EQ(0u, s->transfer.sin_addr.s_addr);
}

// Leg s has peer number 70 and leg b has 90. Each peer is told the other's number, and after the
// release the two sessions have swapped them.
TEST_F(IaxTransfer, ABridgeReleasesBothLegsOnceBothAreReady) {
  IaxSession *b = IaxCreateSession();
  b->peeraddr = far_end;
  b->peercallno = 90;
  ASSERT_EQ(0, IaxStartBridgeTransfer(s, b));
  std::vector<Parsed> f = SentFrames();
  ASSERT_EQ(2u, f.size());
  EXPECT_EQ(IAX_CMD_TXREQ, f[0].csub);
  EXPECT_FALSE(IaxAddressDiffers(&sent[0].to, &peer));  // A first
  EXPECT_EQ(90u, f[0].IeNum(IAX_IE_CALL_NUMBER));
  // The first two bytes, type and length, are cut off because the parsed element holds only its
  // payload.
  Bytes b_addr = IeAddr(0, "10.0.0.8", 4600);
  EXPECT_EQ(Bytes(b_addr.begin() + 2, b_addr.end()), f[0].ies.at(IAX_IE_APPARENT_ADDRESS));
  EXPECT_EQ(70u, f[1].IeNum(IAX_IE_CALL_NUMBER));
  EXPECT_EQ(f[0].IeNum(IAX_IE_TRANSFER_ID), f[1].IeNum(IAX_IE_TRANSFER_ID));

  sent.clear();
  Deliver(FromServer(IAX_CMD_TXREADY, IeU16(IAX_IE_CALL_NUMBER, 70)));
  EXPECT_EQ(nullptr, Poll());
  // State 3 records that this leg is ready; with b still pending, no release may go out yet.
  EXPECT_EQ(3, s->transferring);
  for (const Parsed &p : SentFrames()) EXPECT_NE(IAX_CMD_TXREL, p.csub);

  // Built by hand because FromServer takes its call and sequence numbers from s.
  Deliver(FullFrame(90, b->callno, 500, b->iseqno, b->oseqno, IAX_FRAME_IAX, IAX_CMD_TXREADY,
                    IeU16(IAX_IE_CALL_NUMBER, 90)),
          far_end);
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_TXREADY, e->etype);
  IaxFreeEvent(e);
  // The order is checked too: the release carrying 70 comes before the one carrying 90.
  std::vector<uint32_t> released;
  for (const Parsed &p : SentFrames())
    if (p.csub == IAX_CMD_TXREL) released.push_back(p.IeNum(IAX_IE_CALL_NUMBER));
  EXPECT_EQ((std::vector<uint32_t>{70, 90}), released);  // each leg learns the other's number
  EXPECT_EQ(70, b->peercallno);
  EXPECT_EQ(90, s->peercallno);
}

TEST_F(IaxTransfer, QuelchWithMusicIsRefusedWhileWeAreQuelched) {
  s->quelch = 1;
  EXPECT_EQ(-1, IaxQuelchWithMusic(s, 1));
  EXPECT_TRUE(sent.empty());
  s->quelch = 0;
  // Success is a positive result, not 0.
  EXPECT_GT(IaxQuelchWithMusic(s, 1), 0);
  EXPECT_TRUE(LastSent().Has(IAX_IE_HOLD_MUSIC));
  EXPECT_EQ(1, s->musiconhold);
}
