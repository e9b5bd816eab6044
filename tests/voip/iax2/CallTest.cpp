// Call control, dial strings, registration and the answers to challenges.
#include <string.h>

#include <string>

#include "IaxTestSupport.h"
#include "md5.h"

// The expected digest comes from the same MD5 code as the stack uses, so these tests check which
// text is hashed and not the algorithm. The buffer holds 32 hex digits and the terminator.
static std::string Md5Hex(const std::string &text) {
  Md5Context c;
  Md5Init(&c);
  Md5Update(&c, (const unsigned char *)text.data(), text.size());
  unsigned char d[16];
  Md5Final(d, &c);
  char hex[33];
  IaxHexDigest(hex, d);
  return hex;
}

// A null text means that the parser must leave the field unset.
struct DialCase {
  const char *dial;
  const char *user, *secret, *host;
  int port;
  const char *exten, *context;
};

// Makes null comparable: a std::string must not be built from null, and comparing the raw pointers
// would compare addresses. An unset field thus differs from an empty one.
static std::string Or(const char *s) { return s ? s : "(none)"; }

class DialStrings : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialStrings, SplitIntoTheirFields) {
  const DialCase &c = GetParam();
  IaxDialString d;
  IaxParseDialString(&d, c.dial);
  EXPECT_EQ(Or(c.user), Or(d.username));
  EXPECT_EQ(Or(c.secret), Or(d.secret));
  EXPECT_EQ(Or(c.host), Or(d.host));
  EXPECT_EQ(c.port, d.port);
  EXPECT_EQ(Or(c.exten), Or(d.exten));
  EXPECT_EQ(Or(c.context), Or(d.context));
}

// Empty parts are skipped, so "//host///100" reads like "host/100", and "@host/1" takes host as
// the user and has no host at all. Surplus parts are dropped: "a:b:c@h@x/1" loses c and x. A
// missing port gives 4569, but one that is not a number gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DialStrings,
    ::testing::Values(
        DialCase{"1001:1234@voice.example/5551234", "1001", "1234", "voice.example", 4569,
                 "5551234", nullptr},
        DialCase{"voice.example", nullptr, nullptr, "voice.example", 4569, nullptr, nullptr},
        DialCase{"host:4570/100@ctx", nullptr, nullptr, "host", 4570, "100", "ctx"},
        DialCase{"host/100/200", nullptr, nullptr, "host", 4569, "100", nullptr},
        DialCase{"user@host", "user", nullptr, "host", 4569, nullptr, nullptr},
        DialCase{"//host///100", nullptr, nullptr, "host", 4569, "100", nullptr},
        DialCase{"host:x9", nullptr, nullptr, "host", 0, nullptr, nullptr},
        DialCase{"host:", nullptr, nullptr, "host", 4569, nullptr, nullptr},
        DialCase{"a:b:c@h@x/1", "a", "b", "h", 4569, "1", nullptr},  // no escapes
        DialCase{"@host/1", "host", nullptr, nullptr, 4569, "1", nullptr},
        DialCase{"", nullptr, nullptr, nullptr, 4569, nullptr, nullptr}));

TEST(DialStringLimit, LongTextsAreCutAt255) {
  std::string dial = "h/" + std::string(400, '9');
  IaxDialString d;
  IaxParseDialString(&d, dial.c_str());
  // The whole dial string is cut, not each field: of the 255 characters kept, "h/" takes 2, which
  // leaves 253 for the extension.
  EXPECT_EQ(253u, strlen(d.exten));
}

// The one split of a server's "host:port", shared by calls, registration and the engine.
struct HostPortCase {
  const char *text;
  const char *host;
  int port;
};

class HostPorts : public ::testing::TestWithParam<HostPortCase> {};

TEST_P(HostPorts, SplitIntoHostAndPort) {
  const HostPortCase &c = GetParam();
  // The split takes a writable buffer, so the literal is copied first. For an empty text &text[0]
  // is the terminator, which is still a valid C string.
  std::string text = c.text;
  const char *host = nullptr;
  EXPECT_EQ(c.port, IaxSplitHostPort(&text[0], &host));
  EXPECT_EQ(Or(c.host), Or(host));
}

// A port no datagram can carry is no port: it once wrapped round into another one.
INSTANTIATE_TEST_SUITE_P(
    Table, HostPorts,
    ::testing::Values(HostPortCase{"voice.example:4570", "voice.example", 4570},
                      HostPortCase{"voice.example", "voice.example", 4569},
                      HostPortCase{"voice.example:", "voice.example", 4569},
                      HostPortCase{"voice.example:x9", "voice.example", 0},
                      HostPortCase{"voice.example:-5", "voice.example", 0},
                      HostPortCase{"voice.example:70000", "voice.example", 0},
                      HostPortCase{"voice.example:65535", "voice.example", 65535},
                      HostPortCase{"", nullptr, 4569}),
    [](const ::testing::TestParamInfo<HostPortCase> &i) {
      // The case texts hold dots and colons, which are not allowed in test names, so the index is
      // used.
      return "Case" + std::to_string(i.index);
    });

TEST_F(IaxTest, NewCarriesTheCallButNeverThePin) {
  IaxSession *s = IaxCreateSession();
  ASSERT_GT(IaxCall(s, "1001", "Ann", "1001:9876@127.0.0.1/5551234", nullptr, 0,
                    IAX_FORMAT_G729A, IAX_FORMAT_G729A | IAX_FORMAT_ULAW),
            0);
  Parsed p = LastSent();
  EXPECT_EQ(IAX_FRAME_IAX, p.type);
  EXPECT_EQ(IAX_CMD_NEW, p.csub);
  // The peer has not answered yet, so its call number is unknown and sent as 0.
  EXPECT_EQ(0, p.dcall);
  EXPECT_EQ(2u, p.IeNum(IAX_IE_VERSION));
  EXPECT_EQ("1001", p.Ie(IAX_IE_CALLING_NUMBER));
  EXPECT_EQ("Ann", p.Ie(IAX_IE_CALLING_NAME));
  EXPECT_EQ((uint32_t)IAX_FORMAT_G729A, p.IeNum(IAX_IE_FORMAT));
  EXPECT_EQ((uint32_t)(IAX_FORMAT_G729A | IAX_FORMAT_ULAW), p.IeNum(IAX_IE_CAPABILITY));
  EXPECT_EQ("1001", p.Ie(IAX_IE_USERNAME));
  EXPECT_EQ("5551234", p.Ie(IAX_IE_CALLED_NUMBER));
  EXPECT_EQ("5551234", p.Ie(IAX_IE_DNID));
  EXPECT_FALSE(p.Has(IAX_IE_CALLED_CONTEXT));
  EXPECT_FALSE(p.Has(IAX_IE_PASSWORD));
  // Searching the raw bytes finds the PIN in whatever element it might appear, not just in
  // PASSWORD.
  std::string all(sent[0].bytes.begin(), sent[0].bytes.end());
  EXPECT_EQ(std::string::npos, all.find("9876"));
  // The session keeps the secret, because a later challenge must be answered with it.
  EXPECT_STREQ("9876", s->secret);
  EXPECT_STREQ("1001", s->username);
  EXPECT_EQ(4569, ntohs(sent[0].to.sin_port));
  // The element order is fixed.
  std::vector<int> ids;
  // Elements are an id byte, a length byte and the data, so the step is 2 plus the length: the
  // calling number "1001" moves i by 6. The condition makes sure that the length byte can be read.
  for (size_t i = 0; i + 1 < p.payload.size(); i += 2 + p.payload[i + 1]) ids.push_back(p.payload[i]);
  EXPECT_EQ((std::vector<int>{IAX_IE_VERSION, IAX_IE_CALLING_NUMBER, IAX_IE_CALLING_NAME,
                              IAX_IE_FORMAT, IAX_IE_CAPABILITY, IAX_IE_USERNAME,
                              IAX_IE_CALLED_NUMBER, IAX_IE_DNID}),
            ids);
  // The PIN must stay out of the diagnostic output as well as off the wire.
  EXPECT_EQ(std::string::npos, Trace().find("9876"));
  EXPECT_EQ(std::string::npos, DebugLog().find("9876"));
}

TEST_F(IaxTest, ACallToAHostAloneCarriesNoNumbersAndGoesToTheDefaultPort) {
  IaxSession *s = IaxCreateSession();
  ASSERT_GT(IaxCall(s, nullptr, nullptr, "127.0.0.1", "en", 0, 4, 4), 0);
  Parsed p = LastSent();
  EXPECT_FALSE(p.Has(IAX_IE_USERNAME));
  EXPECT_FALSE(p.Has(IAX_IE_CALLED_NUMBER));
  EXPECT_FALSE(p.Has(IAX_IE_DNID));
  EXPECT_FALSE(p.Has(IAX_IE_CALLED_CONTEXT));
  EXPECT_EQ("en", p.Ie(IAX_IE_LANGUAGE));
  EXPECT_EQ(4569, ntohs(sent[0].to.sin_port));

  IaxSession *t = IaxCreateSession();
  // A port in the dial string replaces the default, and the part after "@" in the extension
  // becomes the called context.
  ASSERT_GT(IaxCall(t, nullptr, nullptr, "127.0.0.1:4570/100@ctx", nullptr, 0, 4, 4), 0);
  EXPECT_EQ(4570, ntohs(sent.back().to.sin_port));
  EXPECT_EQ("ctx", LastSent().Ie(IAX_IE_CALLED_CONTEXT));
  // A null dial string fails with an error text of its own, before any host is looked up.
  EXPECT_EQ(-1, IaxCall(IaxCreateSession(), nullptr, nullptr, nullptr, nullptr, 0, 4, 4));
  EXPECT_STREQ("Invalid IAX Call Handle\n", IaxLastError());
}

// A failed call must remove its session and schedule nothing, since the caller gets just -1. The
// .invalid domain is reserved and does not resolve, so the lookup fails on any network.
TEST_F(IaxTest, ACallToAnUnresolvableHostFailsAndLeavesNothingBehind) {
  IaxSession *s = IaxCreateSession();
  EXPECT_EQ(-1, IaxCall(s, nullptr, nullptr, "u:p@no-such-host.invalid/1", nullptr, 0, 4, 4));
  EXPECT_STREQ("Invalid hostname: no-such-host.invalid", IaxLastError());
  EXPECT_FALSE(IaxSessionInList(s));
  EXPECT_EQ(nullptr, g_iax.queue);  // no pinger either
  EXPECT_TRUE(sent.empty());
  // "@/1" has no host part at all, and this failure must clean up in the same way.
  EXPECT_EQ(-1, IaxCall(IaxCreateSession(), nullptr, nullptr, "@/1", nullptr, 0, 4, 4));
  EXPECT_EQ(nullptr, g_iax.sessions);
}

TEST_F(IaxTest, APlacedCallIsPingedFromTwoSecondsOn) {
  IaxSession *s = IaxCreateSession();
  IaxCall(s, nullptr, nullptr, "127.0.0.1/1", nullptr, 0, 4, 4);
  Advance(2000);
  Poll();
  bool pinged = false;
  // Other frames may go out in the same pass, so all of them are searched instead of the last one.
  // The type is checked too, because a subclass number has its meaning only within its frame type.
  for (const Parsed &p : SentFrames()) pinged |= p.csub == IAX_CMD_PING && p.type == IAX_FRAME_IAX;
  EXPECT_TRUE(pinged);
}

TEST_F(IaxTest, WaitingForTheCallIsNotSupported) {
  EXPECT_EQ(-1, IaxCall(IaxCreateSession(), nullptr, nullptr, "127.0.0.1/1", nullptr, 1, 4, 4));
  ASSERT_EQ(1u, sent.size());  // the NEW still went out
  EXPECT_EQ(IAX_CMD_NEW, LastSent().csub);
}

TEST_F(IaxTest, RegisterSendsUserAndRefreshToTheServersPort) {
  IaxSession *s = IaxCreateSession();
  ASSERT_GT(IaxRegister(s, "127.0.0.1:4570", "1001", "1234", 300), 0);
  Parsed p = LastSent();
  EXPECT_EQ(IAX_CMD_REGREQ, p.csub);
  EXPECT_EQ("1001", p.Ie(IAX_IE_USERNAME));
  EXPECT_EQ(300u, p.IeNum(IAX_IE_REFRESH));
  // The refresh interval is a 16-bit element, so its length is checked as well as its value.
  EXPECT_EQ(2u, p.ies.at(IAX_IE_REFRESH).size());
  EXPECT_FALSE(p.Has(IAX_IE_PASSWORD));
  EXPECT_EQ(4570, ntohs(sent.back().to.sin_port));
  ASSERT_GT(IaxRegister(IaxCreateSession(), "127.0.0.1", "1001", nullptr, 60), 0);
  EXPECT_EQ(4569, ntohs(sent.back().to.sin_port));
  // An unresolvable server is reported at once through the return value, not later as a timeout
  // event.
  EXPECT_EQ(-1, IaxRegister(IaxCreateSession(), "no-such-host.invalid", "1001", "1", 60));
}

TEST_F(IaxTest, AnUnansweredRegistrationTimesOutAfter75Seconds) {
  IaxSession *s = IaxCreateSession();
  IaxRegister(s, "127.0.0.1", "1001", "1234", 300);
  IaxEvent *e = PollFor(76000, 1);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_TIMEOUT, e->etype);
  EXPECT_EQ(s, e->session);
  IaxFreeEvent(e);
  // Turns the test clock into milliseconds since second 1700000000: 75 seconds and 100000
  // microseconds later gives 75 * 1000 + 100 = 75100.
  int64_t waited = ((int64_t)IaxTest::now.sec - 1700000000) * 1000 + IaxTest::now.usec / 1000;
  EXPECT_EQ(75100, waited);
}

// Challenges ----------------------------------------------------------------------

struct AuthCase {
  const char *name;
  // A bit mask of the methods offered. With MD5 and plain text both set, MD5 must be chosen.
  int methods;
  const char *challenge;  // nullptr: none offered
  bool answered;          // with MD5 RESULT; otherwise refused
};

class AuthAnswers : public IaxTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AuthAnswers, OnlyAnMd5ChallengeIsAnsweredAndThePinNeverGoesInClear) {
  const AuthCase &c = GetParam();
  IaxIeBuffer ied;
  ied.pos = 0;
  int rc = IaxAppendAuthResponse(&ied, "1234", c.challenge, c.methods);
  if (!c.answered) {
    EXPECT_EQ(-1, rc);
    // A refusal must leave the buffer empty, so that no half-built answer can be sent.
    EXPECT_EQ(0, ied.pos);
    EXPECT_NE(std::string::npos, std::string(IaxLastError()).find("in clear"));
    EXPECT_NE(std::string::npos, Errors().find("in clear"));
    return;
  }
  ASSERT_EQ(0, rc);
  ASSERT_GE(ied.pos, 2);
  EXPECT_EQ(IAX_IE_MD5_RESULT, ied.buf[0]);
  // The digest covers the challenge followed by the secret, here "abc1234". The text starts at
  // byte 2, after the id and the length.
  EXPECT_EQ(Md5Hex(std::string(c.challenge) + "1234"),
            std::string((const char *)ied.buf + 2, ied.buf[1]));
}

// Used for the response function alone and again for whole calls and registrations. MD5 without a
// challenge belongs here because there is nothing to hash with the secret.
const AuthCase kRefusedChallenges[] = {
    {"PlainOnly", IAX_AUTH_PLAINTEXT, "abc", false},
    {"PlainNoChallenge", IAX_AUTH_PLAINTEXT, nullptr, false},
    {"Md5WithoutChallenge", IAX_AUTH_MD5 | IAX_AUTH_PLAINTEXT, nullptr, false},
    {"RsaOnly", IAX_AUTH_RSA, "abc", false},
    {"Nothing", 0, "abc", false},
};

static std::string AuthCaseName(const ::testing::TestParamInfo<AuthCase> &i) {
  return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(Answered, AuthAnswers,
                         ::testing::Values(AuthCase{"Md5", IAX_AUTH_MD5, "abc", true},
                                           AuthCase{"Md5AndPlain",
                                                    IAX_AUTH_MD5 | IAX_AUTH_PLAINTEXT, "abc",
                                                    true}),
                         AuthCaseName);
INSTANTIATE_TEST_SUITE_P(Refused, AuthAnswers, ::testing::ValuesIn(kRefusedChallenges),
                         AuthCaseName);

// A request on the wire that offers no MD5 challenge (a forged one, say) is refused: the
// call is given up, the registration counts as rejected, and the PIN goes nowhere.
class RefusedChallenge : public IaxTest, public ::testing::WithParamInterface<AuthCase> {
 protected:
  // A case without a challenge leaves the element out altogether instead of sending an empty one.
  Bytes Challenge(const char *user) const {
    Bytes ies = Cat({IeText(IAX_IE_USERNAME, user), IeU16(IAX_IE_AUTHMETHODS,
                                                           (uint16_t)GetParam().methods)});
    if (GetParam().challenge) ies = Cat({ies, IeText(IAX_IE_CHALLENGE, GetParam().challenge)});
    return ies;
  }
  // Looks through all datagrams sent so far, retransmissions included, both for a PASSWORD element
  // and for the bare digits. Tests using it must set 9876 as the secret.
  void ExpectThePinWentNowhere() {
    for (const SentDatagram &d : sent) {
      EXPECT_FALSE(ParseDatagram(d.bytes).Has(IAX_IE_PASSWORD));
      EXPECT_EQ(std::string::npos, std::string(d.bytes.begin(), d.bytes.end()).find("9876"));
    }
  }
};

TEST_P(RefusedChallenge, GivesUpTheCall) {
  IaxSession *s = IaxCreateSession();
  IaxCall(s, nullptr, nullptr, "1001:9876@127.0.0.1/600", nullptr, 0, 4, 4);
  Deliver(FullFrame(66, s->callno, 10, 0, 1, IAX_FRAME_IAX, IAX_CMD_AUTHREQ, Challenge("1001")));
  // Taking in the challenge returns no event; the rejection is reported by the next Poll.
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_REJECT, e->etype);
  IaxFreeEvent(e);
  // By the time the application sees the event the session is already invalid, so it must not go
  // on using it.
  EXPECT_EQ(0, IaxSessionIsValid(s));
  Parsed rej = LastSent();
  EXPECT_EQ(IAX_CMD_REJECT, rej.csub);
  // The peer is given a reason for the refusal; its wording is not fixed here.
  EXPECT_FALSE(rej.Ie(IAX_IE_CAUSE).empty());
  ExpectThePinWentNowhere();
}

TEST_P(RefusedChallenge, RejectsTheRegistration) {
  IaxSession *s = IaxCreateSession();
  IaxRegister(s, "127.0.0.1", "1001", "9876", 300);
  Deliver(FullFrame(55, s->callno, 10, 0, 1, IAX_FRAME_IAX, IAX_CMD_REGAUTH, Challenge("1001")));
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_REGREJ, e->etype);
  EXPECT_EQ(s, e->session);
  IaxFreeEvent(e);
  int requests = 0;
  // An answer to the challenge would be a second REGREQ, so the count shows that none was sent.
  for (const Parsed &p : SentFrames()) requests += p.csub == IAX_CMD_REGREQ;
  EXPECT_EQ(1, requests);  // only the first, which asks without proof
  ExpectThePinWentNowhere();
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedChallenge, ::testing::ValuesIn(kRefusedChallenges),
                         AuthCaseName);

TEST_F(IaxTest, ARegistrationChallengeIsAnsweredForOurOwnAccountOnly) {
  IaxSession *s = IaxCreateSession();
  IaxRegister(s, "127.0.0.1", "1001", "1234", 300);
  Parsed req = LastSent();
  Bytes challenge = Cat({IeU16(IAX_IE_AUTHMETHODS, IAX_AUTH_MD5), IeText(IAX_IE_CHALLENGE, "xyz"),
                         IeText(IAX_IE_USERNAME, "1001")});
  // The same challenge as above except for the user name, so the name alone decides whether it is
  // answered.
  Bytes foreign = Cat({IeU16(IAX_IE_AUTHMETHODS, IAX_AUTH_MD5), IeText(IAX_IE_CHALLENGE, "xyz"),
                       IeText(IAX_IE_USERNAME, "1002")});
  Deliver(FullFrame(55, s->callno, 10, 0, 1, IAX_FRAME_IAX, IAX_CMD_REGAUTH, foreign));
  EXPECT_EQ(nullptr, Poll());
  // A digest sent for account 1002 would give another party proof made from our secret.
  for (const Parsed &p : SentFrames()) EXPECT_FALSE(p.Has(IAX_IE_MD5_RESULT));

  // The timestamp and sequence number count on from the foreign frame (10, 0 becomes 11, 1), so
  // that this one is taken as the next in order.
  Deliver(FullFrame(55, s->callno, 11, 1, 1, IAX_FRAME_IAX, IAX_CMD_REGAUTH, challenge));
  EXPECT_EQ(nullptr, Poll());
  EXPECT_EQ(nullptr, Poll());  // no event either
  Parsed answer = LastSent();
  EXPECT_EQ(IAX_CMD_REGREQ, answer.csub);
  EXPECT_EQ("1001", answer.Ie(IAX_IE_USERNAME));
  EXPECT_EQ(300u, answer.IeNum(IAX_IE_REFRESH));
  EXPECT_EQ(Md5Hex("xyz1234"), answer.Ie(IAX_IE_MD5_RESULT));
  // A new sequence number shows that this is a fresh request and not a retransmission of the
  // first.
  EXPECT_NE(req.oseq, answer.oseq);
  // The digest is kept out of the trace and the debug log, just as the PIN is.
  EXPECT_EQ(std::string::npos, Trace().find(Md5Hex("xyz1234")));
  EXPECT_EQ(std::string::npos, DebugLog().find(Md5Hex("xyz1234")));
}

TEST_F(IaxTest, ACallChallengeIsAnsweredOnlyForTheCallsOwnUser) {
  IaxSession *s = IaxCreateSession();
  IaxCall(s, nullptr, nullptr, "1001:1234@127.0.0.1/600", nullptr, 0, 4, 4);
  Deliver(FullFrame(66, s->callno, 10, 0, 1, IAX_FRAME_IAX, IAX_CMD_AUTHREQ,
                    Cat({IeU16(IAX_IE_AUTHMETHODS, IAX_AUTH_MD5), IeText(IAX_IE_CHALLENGE, "c1"),
                         IeText(IAX_IE_USERNAME, "someone")})));
  EXPECT_EQ(nullptr, Poll());
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  // A challenge for another user is not answered by the stack but passed on to the application as
  // an event.
  EXPECT_EQ(IAX_EV_AUTHREQ, e->etype);
  IaxFreeEvent(e);

  Deliver(FullFrame(66, s->callno, 11, 1, 1, IAX_FRAME_IAX, IAX_CMD_AUTHREQ,
                    Cat({IeU16(IAX_IE_AUTHMETHODS, IAX_AUTH_MD5), IeText(IAX_IE_CHALLENGE, "c2"),
                         IeText(IAX_IE_USERNAME, "1001")})));
  EXPECT_EQ(nullptr, Poll());
  // No event follows this time: the stack answers for the call's own user by itself.
  EXPECT_EQ(nullptr, Poll());
  Parsed rep = LastSent();
  EXPECT_EQ(IAX_CMD_AUTHREP, rep.csub);
  // The second challenge is the one hashed, "c2" followed by "1234"; the digest is the reply's
  // sole element.
  EXPECT_EQ(Md5Hex("c21234"), rep.Ie(IAX_IE_MD5_RESULT));
  EXPECT_EQ(1u, rep.ies.size());
}

TEST_F(IaxTest, AnAcceptOutsideOurCapabilityBecomesAReject) {
  IaxSession *s = IaxCreateSession();
  IaxCall(s, nullptr, nullptr, "127.0.0.1/600", nullptr, 0, IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  // The peer picks G.729A although the call offered just u-law.
  Deliver(FullFrame(66, s->callno, 10, 0, 1, IAX_FRAME_IAX, IAX_CMD_ACCEPT,
                    IeU32(IAX_IE_FORMAT, IAX_FORMAT_G729A)));
  EXPECT_EQ(nullptr, Poll());
  Parsed rej = LastSent();
  EXPECT_EQ(IAX_CMD_REJECT, rej.csub);
  EXPECT_EQ("Unable to negotiate codec", rej.Ie(IAX_IE_CAUSE));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_REJECT, e->etype);
  IaxFreeEvent(e);
  // Invalid for the application, yet the session stays in the list while its REJECT awaits an
  // acknowledgement.
  EXPECT_EQ(0, IaxSessionIsValid(s));
  // The REJECT is still delivered reliably until the peer acknowledges it.
  Advance(60);
  Poll();
  EXPECT_TRUE(LastSent().retrans);
  EXPECT_EQ(IAX_CMD_REJECT, LastSent().csub);
  Deliver(FullFrame(66, s->callno, 12, 1, 2, IAX_FRAME_IAX, IAX_CMD_ACK));
  Poll();
  // The acknowledgement ends the retransmissions, and with nothing left to deliver the session is
  // removed.
  EXPECT_FALSE(IaxSessionInList(s));
}

TEST_F(IaxTest, AnAcceptWithinOurCapabilityIsDelivered) {
  IaxSession *s = IaxCreateSession();
  IaxCall(s, nullptr, nullptr, "127.0.0.1/600", nullptr, 0, IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  Deliver(FullFrame(66, s->callno, 10, 0, 1, IAX_FRAME_IAX, IAX_CMD_ACCEPT,
                    IeU32(IAX_IE_FORMAT, IAX_FORMAT_ULAW)));
  // Takes in the ACCEPT; its event comes from the next Poll, with the chosen format already
  // parsed.
  Poll();
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_ACCEPT, e->etype);
  EXPECT_EQ((uint32_t)IAX_FORMAT_ULAW, e->ies.format);
  IaxFreeEvent(e);
}

// LastSent() shows just the newest frame, so the checks for one operation must come before the
// next is sent.
TEST_F(IaxTest, CallControlFramesCarryTheirElements) {
  IaxSession *s = Connected(77);
  IaxAccept(s, IAX_FORMAT_G729A);
  EXPECT_EQ(IAX_CMD_ACCEPT, LastSent().csub);
  EXPECT_EQ((uint32_t)IAX_FORMAT_G729A, LastSent().IeNum(IAX_IE_FORMAT));
  IaxSendRinging(s);
  EXPECT_EQ(IAX_FRAME_CONTROL, LastSent().type);
  EXPECT_EQ(IAX_CONTROL_RINGING, LastSent().csub);
  IaxAnswer(s);
  EXPECT_EQ(IAX_CONTROL_ANSWER, LastSent().csub);
  IaxSendText(s, "hello");
  EXPECT_EQ(IAX_FRAME_TEXT, LastSent().type);
  // The text goes out without a terminator: "hello" is exactly 5 bytes.
  EXPECT_EQ(Bytes({'h', 'e', 'l', 'l', 'o'}), LastSent().payload);
  IaxDial(s, "100");
  EXPECT_EQ("100", LastSent().Ie(IAX_IE_CALLED_NUMBER));
  IaxReject(s, nullptr);
  // A null cause is allowed and replaced by a default text, so the peer still gets a reason.
  EXPECT_EQ("Unspecified", LastSent().Ie(IAX_IE_CAUSE));
}

TEST_F(IaxTest, QuelchedVoiceIsNotSent) {
  IaxSession *s = Connected(77);
  Deliver(FullFrame(77, s->callno, 10, 0, 0, IAX_FRAME_IAX, IAX_CMD_QUELCH));
  IaxEvent *e = Poll();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(IAX_EV_QUELCH, e->etype);
  IaxFreeEvent(e);
  size_t n = sent.size();
  // Returns 0, not -1: suppressed voice is no error, and the unchanged datagram count shows that
  // nothing left.
  EXPECT_EQ(0, IaxSendVoice(s, IAX_FORMAT_ULAW, (const unsigned char *)"x", 1, 160));
  EXPECT_EQ(n, sent.size());
  EXPECT_GT(IaxSendDtmf(s, '1'), 0);  // other frames still go
  // The acknowledged sequence has moved to 1 because the DTMF frame was sent in between.
  Deliver(FullFrame(77, s->callno, 20, 1, 1, IAX_FRAME_IAX, IAX_CMD_UNQUELCH));
  // The UNQUELCH produces an event too, which has to be fetched and freed before voice is tried
  // again.
  IaxFreeEvent(Poll());
  Advance(100);
  EXPECT_GT(IaxSendVoice(s, IAX_FORMAT_ULAW, (const unsigned char *)"x", 1, 160), 0);
}
