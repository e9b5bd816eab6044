// Socket start, call numbers, matching received frames to sessions, the queue, the pinger.
#include <string.h>

#include <filesystem>

#include "IaxTestSupport.h"

// The real socket: these tests undo the fixture's replaced hooks.
class IaxSocketTest : public IaxTest {
 protected:
  void SetUp() override {
    IaxTest::SetUp();
    IaxShutdown();
    IaxSetNetworking(nullptr, nullptr);
    plat_socket_startup();
  }
};

static PlatSocket BindUdp(int port) {
  PlatSocket s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  struct sockaddr_in a = Addr("0.0.0.0", port);
  if (bind(s, (struct sockaddr *)&a, sizeof(a)) < 0) {
    plat_socket_close(s);
    return PLAT_INVALID_SOCKET;
  }
  return s;
}

static int BoundPort(PlatSocket s) {
  struct sockaddr_in a;
  plat_socklen_t len = sizeof(a);
  if (getsockname(s, (struct sockaddr *)&a, &len) < 0) return -1;
  return ntohs(a.sin_port);
}

// The default port belongs to the programs and probes that ctest runs beside this one:
// these tests use a port that no other test uses, or one they hold themselves.
enum { kOwnPort = 14569 };

TEST_F(IaxSocketTest, TheGivenPortIsBoundAndASecondInitIsRefused) {
  EXPECT_EQ(kOwnPort, IaxInit(kOwnPort));
  PlatSocket sock = IaxGetSocket();
  ASSERT_NE(PLAT_INVALID_SOCKET, sock);
  EXPECT_EQ(kOwnPort, BoundPort(sock));
  EXPECT_EQ(0, IaxInit(kOwnPort));
  EXPECT_EQ(sock, IaxGetSocket());
}

TEST_F(IaxSocketTest, ATakenPortFallsBackToOneTheSystemChooses) {
  PlatSocket holder = BindUdp(0);
  ASSERT_NE(PLAT_INVALID_SOCKET, holder);
  int taken = BoundPort(holder);
  int port = IaxInit(taken);
  EXPECT_GT(port, 0);
  EXPECT_NE(taken, port);
  EXPECT_EQ(port, BoundPort(IaxGetSocket()));
  plat_socket_close(holder);
}

TEST_F(IaxTest, CallNumbersComeFromTheSeedAndWrapTo1) {
  IaxSession *first = IaxCreateSession();
  EXPECT_GE(first->callno, 1);
  EXPECT_LE(first->callno, 32767);
  g_iax.callno_seed = 32767;
  EXPECT_EQ(32767, IaxCreateSession()->callno);
  EXPECT_EQ(1, IaxCreateSession()->callno);
}

TEST_F(IaxTest, NewSessionsStartWithTheirDefaults) {
  IaxSession *s = IaxCreateSession();
  EXPECT_EQ(-1, s->voiceformat);
  EXPECT_EQ(-1, s->svoiceformat);
  EXPECT_EQ(30, s->pingtime);
  EXPECT_EQ(0, s->peercallno);
  EXPECT_EQ(-1, IaxSessionIsValid(s));
  EXPECT_EQ(s, IaxFindSessionByCallno(s->callno));
  EXPECT_EQ(nullptr, IaxFindSessionByCallno(0));
  IaxFreeSession(s);
  EXPECT_EQ(0, IaxSessionIsValid(s));
}

TEST_F(IaxTest, OnlyANewFromAnUnknownPeerOpensASession) {
  struct sockaddr_in stranger = Addr("10.1.2.3", 5000);
  EXPECT_EQ(nullptr, IaxFindSession(&stranger, 40, 0, 0));  // e.g. a PING: the caller says no
  EXPECT_EQ(nullptr, g_iax.sessions);
  IaxSession *s = IaxFindSession(&stranger, 40, 0, 1);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(40, s->peercallno);
  EXPECT_FALSE(IaxAddressDiffers(&s->peeraddr, &stranger));
  ASSERT_NE(nullptr, g_iax.queue);  // its pinger
  EXPECT_EQ(IaxPinger, g_iax.queue->func);
  EXPECT_EQ((void *)s, g_iax.queue->arg);

  // Through the receive path: a PING with destination 0 creates nothing.
  Deliver(FullFrame(41, 0, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_PING), Addr("10.9.9.9", 4569));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(s, g_iax.sessions);
  EXPECT_EQ(nullptr, s->next);
}

TEST_F(IaxTest, MatchingByDestinationCallNumberAndForwardByPeerNumber) {
  IaxSession *s = Connected(77);
  // The destination number is ours: it matches even when the source number changed.
  EXPECT_EQ(s, IaxFindSession(&peer, 99, s->callno, 0));
  // A frame that does not know our number yet matches by the peer's number and address.
  EXPECT_EQ(s, IaxFindSession(&peer, 77, 0, 0));
  struct sockaddr_in other_port = Addr("127.0.0.1", 4570);
  EXPECT_EQ(nullptr, IaxFindSession(&other_port, 77, s->callno, 0));

  // A fresh session learns the peer's number from the first frame that names ours.
  IaxSession *fresh = IaxCreateSession();
  fresh->peeraddr = peer;
  EXPECT_EQ(fresh, IaxFindSession(&peer, 123, fresh->callno, 0));
  EXPECT_EQ(123, fresh->peercallno);
}

TEST_F(IaxTest, TheTransferAddressMatchesOnlyWhileTransferring) {
  IaxSession *s = Connected(77);
  struct sockaddr_in far_end = Addr("10.0.0.8", 4569);
  s->transfer = far_end;
  EXPECT_EQ(nullptr, IaxFindSession(&far_end, 5, s->callno, 0));
  s->transferring = 1;
  EXPECT_EQ(s, IaxFindSession(&far_end, 5, s->callno, 0));
}

TEST_F(IaxTest, EntriesDueAtTheSameTimeComeOutInTheOrderQueued) {
  static std::vector<int> order;
  order.clear();
  auto record = [](void *arg) { order.push_back((int)(intptr_t)arg); };
  ASSERT_EQ(0, IaxSchedule(nullptr, nullptr, record, (void *)1, 5));
  ASSERT_EQ(0, IaxSchedule(nullptr, nullptr, record, (void *)2, 0));
  ASSERT_EQ(0, IaxSchedule(nullptr, nullptr, record, (void *)3, 5));
  ASSERT_EQ(0, IaxSchedule(nullptr, nullptr, record, (void *)4, 0));
  EXPECT_EQ(5, IaxTimeToNextEvent() + 5);  // overdue entries count as 0
  Poll();
  EXPECT_EQ((std::vector<int>{2, 4}), order);
  Advance(4);
  Poll();
  EXPECT_EQ(2u, order.size());
  Advance(1);
  Poll();
  EXPECT_EQ((std::vector<int>{2, 4, 1, 3}), order);
  EXPECT_EQ(-1, IaxTimeToNextEvent());
  EXPECT_EQ(-1, IaxSchedule(nullptr, nullptr, nullptr, nullptr, 0));
}

TEST_F(IaxTest, FreeingASessionDropsItsEventsAtOnceAndItsFramesWhenDue) {
  IaxSession *s = Connected(77);
  IaxEvent *e = IaxEventNew(s, 0);
  e->etype = IAX_EV_TEXT;
  IaxSchedule(e, nullptr, nullptr, nullptr, 100);
  int frames = IaxFrameCount();
  IaxSendPing(s);  // a reliable frame in the queue
  EXPECT_EQ(frames + 1, IaxFrameCount());
  IaxFreeSession(s);
  IaxSchedEntry *head = g_iax.queue;
  ASSERT_NE(nullptr, head);
  EXPECT_NE(nullptr, head->frame);  // the frame keeps its place
  EXPECT_EQ(nullptr, head->next);   // the event is gone
  EXPECT_EQ(frames + 1, IaxFrameCount());
  size_t before = sent.size();
  Advance(60);
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(before, sent.size());  // discarded, not retransmitted
  EXPECT_EQ(frames, IaxFrameCount());
}

TEST_F(IaxTest, ThePingerPingsEveryTenSecondsAndEndsWithItsSession) {
  Deliver(FullFrame(40, 0, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_NEW, IeU16(IAX_IE_VERSION, 2)));
  IaxFreeEvent(Poll());
  IaxSession *s = g_iax.sessions;
  ASSERT_NE(nullptr, s);
  auto pings = [&] {
    int n = 0;
    for (const Parsed &p : SentFrames())
      if (p.type == IAX_FRAME_IAX && p.csub == IAX_CMD_PING && !p.retrans) n++;
    return n;
  };
  Advance(1999);
  IaxFreeEvent(Poll());
  EXPECT_EQ(0, pings());
  Advance(1);
  IaxFreeEvent(Poll());
  EXPECT_EQ(1, pings());
  Advance(10000);
  IaxFreeEvent(Poll());
  EXPECT_EQ(2, pings());

  IaxFreeSession(s);
  // A new session may reuse the memory; it must not inherit the old pinger.
  IaxSession *again = IaxCreateSession();
  again->peeraddr = peer;
  Advance(30000);
  IaxFreeEvent(Poll());
  EXPECT_EQ(2, pings());
  for (IaxSchedEntry *e = g_iax.queue; e; e = e->next) EXPECT_EQ(nullptr, e->func);
}

TEST_F(IaxTest, NetStatsComeFromTheSession) {
  IaxSession *s = Connected();
  s->pingtime = 42;
  s->remote_netstats.ooo = 7;
  int rtt = 0;
  IaxNetStat local, remote;
  memset(&local, 0x11, sizeof(local));
  ASSERT_EQ(0, IaxGetNetStats(s, &rtt, &local, &remote));
  EXPECT_EQ(42, rtt);
  EXPECT_EQ(7, remote.ooo);
  EXPECT_EQ(0x11111111, local.jitter);  // left as passed
  IaxFreeSession(s);
  EXPECT_EQ(-1, IaxGetNetStats(s, &rtt, &local, &remote));
}

TEST_F(IaxTest, TheDebugFileIsTriedOnceWhenItCannotBeOpened) {
  std::filesystem::path dir = debug_path + "_dir";
  std::filesystem::remove_all(dir);
  std::string path = (dir / "debug.txt").string();
  IaxSetDebugPath(path.c_str());
  IaxFindSession(&peer, 1, 999, 0);  // a debug line with nowhere to go
  std::filesystem::create_directory(dir);
  IaxFindSession(&peer, 1, 998, 0);  // the stack no longer tries
  EXPECT_FALSE(std::filesystem::exists(path));
  // Pointing it somewhere again starts afresh.
  IaxSetDebugPath(path.c_str());
  IaxFindSession(&peer, 1, 997, 0);
  IaxSetDebugPath((debug_path + ".x").c_str());
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);
  remove((debug_path + ".x").c_str());
}

TEST_F(IaxTest, StrayDatagramsStopTheDebugFileAtItsLimit) {
  const long limit = 2000;
  auto strays = [this] {
    for (int i = 0; i < 300; i++) {
      Deliver(FullFrame(100 + i, 5000 + i, 0, 0, 0, IAX_FRAME_IAX, IAX_CMD_PING));
      EXPECT_EQ(nullptr, Poll());
    }
  };
  DebugLog();  // the start-up line
  strays();
  const std::string unlimited = DebugLog();
  IaxSetDebugLimit(limit);
  strays();
  const std::string limited = DebugLog();
  IaxSetDebugLimit(0);

  ASSERT_FALSE(limited.empty());
  ASSERT_EQ('\n', limited.back());
  const size_t lastLine = limited.rfind('\n', limited.size() - 2) + 1;
  EXPECT_EQ("Debug log stopped at its limit of 2000 characters.\n", limited.substr(lastLine));
  // Below the limit the lines are those of an unlimited log, whole.
  const std::string kept = limited.substr(0, lastLine);
  EXPECT_GE(kept.size(), (size_t)limit);
  EXPECT_LT(kept.size(), (size_t)limit + 100);
  EXPECT_EQ(unlimited.substr(0, kept.size()), kept);
  EXPECT_GT(unlimited.size(), 4 * kept.size());
}
