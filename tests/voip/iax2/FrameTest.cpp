// Wire format: subclass compression, element building and parsing, the trace, frames.
#include <string.h>

#include "IaxTestSupport.h"

// One row of the compression table: a subclass and the byte it takes on the wire. Values below 128
// go as they are; larger ones fit only as a power of two, sent as 0x80 plus the exponent. 256 is
// 2^8, so it becomes 0x88, which is 136.
struct SubclassCase {
  int subclass;
  int byte;  // -1: cannot be sent
};

class SubclassCompression : public IaxTest, public ::testing::WithParamInterface<SubclassCase> {};

// Checks both directions from the same row. Rows with -1 stop after the first check, since they
// have no byte to read back.
TEST_P(SubclassCompression, CompressesAndReadsBack) {
  const SubclassCase &c = GetParam();
  EXPECT_EQ(c.byte, IaxCompressSubclass(c.subclass));
  if (c.byte >= 0) {
    EXPECT_EQ(c.subclass, IaxUncompressSubclass((unsigned char)c.byte));
  }
}

// 127 and 128 sit on either side of the switch from plain value to exponent. 384 is 256 + 128 and
// 129 is 128 + 1, so neither has a single exponent, and a negative subclass is refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, SubclassCompression,
    ::testing::Values(SubclassCase{0, 0}, SubclassCase{4, 4}, SubclassCase{127, 127},
                      SubclassCase{128, 0x87}, SubclassCase{256, 136},
                      SubclassCase{1 << 30, 0x80 | 30}, SubclassCase{384, -1},
                      SubclassCase{129, -1}, SubclassCase{-1, -1}));

TEST(SubclassByte, HighBytesDecodeWithoutOverflow) {
  // Every byte with bit 7 set is a power of two of its low five bits, up to 2^31.
  EXPECT_EQ((int)(1u << 31), IaxUncompressSubclass(0x9f));
  // 0xef is 1110 1111 in binary; the low five bits are 01111, which gives the exponent 15.
  EXPECT_EQ(1 << 15, IaxUncompressSubclass(0xef));  // bits 5 and 6 are ignored
}

// 384 has no wire byte, so the voice frame must be turned down before it reaches the send hook or
// changes the session.
TEST_F(IaxTest, UncompressibleSubclassIsRefusedAndNothingIsSent) {
  IaxSession *s = Connected();
  EXPECT_EQ(-1, IaxSendVoice(s, 384, (const unsigned char *)"ab", 2, 160));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(0u, s->lastsent);  // the session's clock did not move either
}

// Element parsing -------------------------------------------------------------

struct ParseResult {
  // Holds the parsed elements together with the bytes they were read from. The text fields point
  // into run, so a copy of this struct would still point into the buffer of the original.
  int rc;
  IaxIes ies;
  Bytes run;
};

// Parses a private copy of the run, because the parser writes terminators into its input.
// Returning the result by value keeps the vector's heap buffer, so the text pointers stay valid in
// the caller.
static ParseResult Parse(const Bytes &run) {
  ParseResult r;
  r.run = run;
  // A non-zero filler makes a terminator written here visible to the tests.
  r.run.push_back(0x55);  // the spare byte behind the run
  // The length leaves out the spare byte, so the parser must not read it as part of an element.
  r.rc = IaxParseIes(&r.ies, r.run.data(), (int)run.size());
  return r;
}

// The zero that ends "123" falls where the id byte of the next element was, so that id has to be
// read before the text in front of it is closed.
TEST_F(IaxTest, TextElementsEndUpTerminatedInPlace) {
  ParseResult r = Parse(Cat({IeText(IAX_IE_CALLED_NUMBER, "123"), IeText(IAX_IE_CAUSE, "Busy")}));
  ASSERT_EQ(0, r.rc);
  EXPECT_STREQ("123", r.ies.called_number);
  EXPECT_STREQ("Busy", r.ies.cause);
  EXPECT_EQ(0, r.run.back());  // the last text is terminated in the spare byte
}

// An empty run must still reset the whole result. The -1 defaults let a caller tell an element
// that was sent with the value 0 from one that did not come.
TEST_F(IaxTest, AbsentElementsHaveTheirDefaults) {
  ParseResult r = Parse(Bytes());
  ASSERT_EQ(0, r.rc);
  EXPECT_EQ(-1, r.ies.calling_ton);
  EXPECT_EQ(-1, r.ies.calling_tns);
  EXPECT_EQ(-1, r.ies.calling_pres);
  EXPECT_EQ(-1, r.ies.msgcount);
  EXPECT_EQ(-1, r.ies.firmwarever);
  EXPECT_EQ(1, r.ies.samprate);
  EXPECT_EQ(nullptr, r.ies.username);
  EXPECT_EQ(0u, r.ies.format);
}

// Each value has distinct bytes or sits at an edge of its range, so swapped bytes or a field read
// too narrowly would show.
TEST_F(IaxTest, NumbersAreReadBigEndianAndFlagsSet) {
  ParseResult r = Parse(Cat({IeU32(IAX_IE_CAPABILITY, 0x01020304), IeU32(IAX_IE_FORMAT, 256),
                             IeU16(IAX_IE_REFRESH, 300), IeU16(IAX_IE_CALL_NUMBER, 0x7fff),
                             {IAX_IE_CALLING_PRESNTN, 1, 0xff},
                             {IAX_IE_AUTO_ANSWER_REQ, 0},
                             {IAX_IE_HOLD_MUSIC, 0},
                             IeU32(IAX_IE_PROVISIONING_VER, 9),
                             IeU32(IAX_IE_RR_LOSS, 0x05000007), IeU16(IAX_IE_RR_DELAY, 40),
                             IeU32(IAX_IE_RR_OOO, 7)}));
  ASSERT_EQ(0, r.rc);
  EXPECT_EQ(0x01020304u, r.ies.capability);
  EXPECT_EQ(256u, r.ies.format);
  EXPECT_EQ(300, r.ies.refresh);
  EXPECT_EQ(0x7fff, r.ies.callno);
  // The single byte 0xff must come out as 255. Read as a signed byte it would be -1, the value
  // that means the element is absent.
  EXPECT_EQ(255, r.ies.calling_pres);
  EXPECT_EQ(1, r.ies.autoanswer);
  EXPECT_EQ(1, r.ies.musiconhold);
  // The version has its own presence flag, so a version of 0 can be told from none.
  EXPECT_EQ(1, r.ies.provverpres);
  EXPECT_EQ(9u, r.ies.provver);
  EXPECT_EQ(0x05000007u, r.ies.rr_loss);
  EXPECT_EQ(40, r.ies.rr_delay);
  EXPECT_EQ(7u, r.ies.rr_ooo);
}

// A run with one defect. Broken framing gives rc -1, since the next element can no longer be
// found; a wrong size or unknown id is reported while rc stays 0.
struct MalformedCase {
  const char *name;
  Bytes run;
  int rc;
  const char *error;  // expected in the error hook's output
};

class MalformedElements : public IaxTest, public ::testing::WithParamInterface<MalformedCase> {};

// The message is searched for in the error and trace output joined together, so a row does not
// depend on which of the two hooks received it.
TEST_P(MalformedElements, AreReported) {
  const MalformedCase &c = GetParam();
  ParseResult r = Parse(c.run);
  EXPECT_EQ(c.rc, r.rc);
  EXPECT_NE(std::string::npos, (Errors() + Trace()).find(c.error)) << Errors() << Trace();
}

// StrayByte leaves one byte after a complete element, too few for an id and a length.
// LengthPastEnd announces 5 bytes where 2 remain. The names become part of the test names, so they
// must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedElements,
    ::testing::Values(
        MalformedCase{"StrayByte", Cat({IeText(IAX_IE_USERNAME, "a"), {7}}), -1,
                      "Invalid information element contents, strange boundary\n"},
        MalformedCase{"LengthPastEnd", {IAX_IE_USERNAME, 5, 'a', 'b'}, -1,
                      "Information element length exceeds message size\n"},
        MalformedCase{"ShortFormat", IeU16(IAX_IE_FORMAT, 4), 0,
                      "Expecting format to be 4 bytes long but was 2\n"},
        MalformedCase{"LongRefresh", IeU32(IAX_IE_REFRESH, 4), 0,
                      "Expecting refresh to be 2 bytes long but was 4\n"},
        MalformedCase{"WideCauseCode", IeU16(IAX_IE_CAUSECODE, 4), 0,
                      "Expecting causecode to be single byte but was 2\n"},
        MalformedCase{"ShortApparentAddress", {IAX_IE_APPARENT_ADDRESS, 2, 0x11, 0xd9}, 0,
                      "Expecting apparent address to be 16 bytes long but was 2\n"},
        MalformedCase{"Provisioning", {IAX_IE_PROVISIONING, 1, 0}, 0,
                      "Ignoring unknown information element 'PROVISIONING' (29) of length 1\n"},
        MalformedCase{"Id50", {50, 0}, 0,
                      "Ignoring unknown information element 'Unknown IE' (50) of length 0\n"}),
    [](const ::testing::TestParamInfo<MalformedCase> &i) { return std::string(i.param.name); });

// The length byte of the bad element is still good for stepping over it, which is how the username
// behind it is reached.
TEST_F(IaxTest, WronglySizedFormatLeavesZeroAndParsingGoesOn) {
  ParseResult r = Parse(Cat({IeU16(IAX_IE_FORMAT, 4), IeText(IAX_IE_USERNAME, "me")}));
  EXPECT_EQ(0, r.rc);
  EXPECT_EQ(0u, r.ies.format);
  EXPECT_STREQ("me", r.ies.username);
}

// Element building -------------------------------------------------------------

TEST_F(IaxTest, BuilderWritesElementsAndRefusesWhatDoesNotFit) {
  IaxIeBuffer ied;
  // pos is both the count of bytes written and the place of the next element, so it must be set
  // before the first append.
  ied.pos = 0;
  ASSERT_EQ(0, IaxIeAppendShort(&ied, IAX_IE_VERSION, 2));
  ASSERT_EQ(0, IaxIeAppendInt(&ied, IAX_IE_FORMAT, 256));
  ASSERT_EQ(0, IaxIeAppendStr(&ied, IAX_IE_USERNAME, "ab"));
  ASSERT_EQ(0, IaxIeAppendEmpty(&ied, IAX_IE_AUTO_ANSWER_REQ));
  ASSERT_EQ(0, IaxIeAppendAddr(&ied, IAX_IE_APPARENT_ADDRESS, &peer));
  // The builders of the test support assemble the same run independently: 4 + 6 + 4 + 2 + 18
  // bytes, 34 in all.
  Bytes expect = Cat({IeU16(IAX_IE_VERSION, 2), IeU32(IAX_IE_FORMAT, 256),
                      IeText(IAX_IE_USERNAME, "ab"), {IAX_IE_AUTO_ANSWER_REQ, 0},
                      IeAddr(IAX_IE_APPARENT_ADDRESS, "127.0.0.1", 4569)});
  EXPECT_EQ(expect, Bytes(ied.buf, ied.buf + ied.pos));

  // Leaves 4 of the 1024 bytes free. The integer element takes 6, two for id and length and four
  // for the value, so it must be refused whole.
  ied.pos = 1020;
  unsigned char before[IAX_IE_BUFFER_SIZE];
  // The snapshot of the whole buffer shows that a refused append does not leave even an id or
  // length behind.
  memcpy(before, ied.buf, sizeof(before));
  EXPECT_EQ(-1, IaxIeAppendInt(&ied, IAX_IE_FORMAT, 1));
  EXPECT_EQ(1020, ied.pos);
  EXPECT_EQ(0, memcmp(before, ied.buf, sizeof(before)));
  // The "need" figure counts the value without its two header bytes, which is why it can equal
  // "have" in a refusal.
  EXPECT_NE(std::string::npos, Errors().find("Out of space for ie 'FORMAT' (9), need 4 have 4"));
  EXPECT_EQ(0, IaxIeAppendShort(&ied, IAX_IE_VERSION, 1));  // exactly fills the buffer
  EXPECT_EQ(1024, ied.pos);
}

// Ids 26 and 64 have no name and share the fallback text, so callers get a printable string for
// them as well.
TEST(IeNames, TableNamesAndUnknown) {
  EXPECT_STREQ("CALLED NUMBER", IaxIeName(1));
  EXPECT_STREQ("AES PROVISIONG", IaxIeName(30));
  EXPECT_STREQ("SAMPLINGRATE", IaxIeName(41));
  EXPECT_STREQ("Unknown IE", IaxIeName(26));
  EXPECT_STREQ("Unknown IE", IaxIeName(64));
}

// Trace -------------------------------------------------------------------------

TEST_F(IaxTest, TraceOfReceivedFramesNamesTypesAndSubclasses) {
  // With an element length of 0 each frame gives two trace lines, the header and the addressing
  // line. Subclass 8 has no name here and is shown as its number with a question mark.
  Bytes control8 = FullFrame(5, 6, 100, 1, 2, IAX_FRAME_CONTROL, 8);
  IaxShowFrame(nullptr, control8.data(), 1, &peer, 0);
  Bytes html = FullFrame(5, 6, 100, 1, 2, IAX_FRAME_HTML, 1, Bytes(), true);
  IaxShowFrame(nullptr, html.data(), 1, &peer, 0);
  ASSERT_EQ(4u, trace.size());
  EXPECT_EQ("Rx-Frame Retry[ No] -- OSeqno: 001 ISeqno: 002 Type: CONTROL Subclass: (8?)\n",
            trace[0]);
  EXPECT_EQ("   Timestamp: 00100ms  SCall: 00005  DCall: 00006 [127.0.0.1:4569]\n", trace[1]);
  EXPECT_EQ("Rx-Frame Retry[Yes] -- OSeqno: 001 ISeqno: 002 Type: (9?) Subclass: 1\n",
            trace[2]);
}

// The password and digest are also searched for in the whole trace, so printing them on some other
// line would fail too. No other value in the frame may contain "1234".
TEST_F(IaxTest, TraceShowsSecretsByLengthOnly) {
  std::string md5(32, 'a');
  Bytes authrep = FullFrame(5, 6, 100, 1, 2, IAX_FRAME_IAX, IAX_CMD_AUTHREP,
                            Cat({IeText(IAX_IE_MD5_RESULT, md5), IeText(IAX_IE_PASSWORD, "1234"),
                                 IeText(IAX_IE_USERNAME, "1001"),
                                 IeU16(IAX_IE_SAMPLINGRATE, 5)}));
  // The last argument is the length of the elements alone, so the 12-byte full header is taken
  // off.
  IaxShowFrame(nullptr, authrep.data(), 1, &peer, (int)authrep.size() - 12);
  std::string t = Trace();
  EXPECT_NE(std::string::npos, t.find("   MD5 RESULT      : 32 bytes\n"));
  EXPECT_NE(std::string::npos, t.find("   PASSWORD        : 4 bytes\n"));
  EXPECT_NE(std::string::npos, t.find("   USERNAME        : 1001\n"));
  EXPECT_NE(std::string::npos, t.find("   SAMPLINGRATE    : 8khz,16khz\n"));
  EXPECT_EQ(std::string::npos, t.find(md5));
  EXPECT_EQ(std::string::npos, t.find("1234"));
}

TEST(IaxEscapeText, OutsideTextBecomesOneUnambiguousLine) {
  struct Case {
    std::string in;
    const char *out;
  };
  // The control-byte row gives its length of 11 explicitly because it contains a zero byte, which
  // would otherwise end the string early.
  const Case cases[] = {
      {"Alice 600", "Alice 600"},
      {"Eve\r\n12:00 forged line", "Eve\\r\\n12:00 forged line"},
      {"a\\rb", "a\\\\rb"},  // a backslash of the text stays apart from an escape
      {std::string("t\tnul\0\x1B[2J\x7F", 11), "t\\x09nul\\x00\\x1B[2J\\x7F"},
      {"caf\xE9", "caf\xE9"},  // code-page letters are text, not control bytes
      {"", ""},
  };
  for (const Case &c : cases) {
    char out[64];
    EXPECT_EQ(strlen(c.out), IaxEscapeText(out, sizeof(out), c.in.data(), c.in.size())) << c.in;
    EXPECT_STREQ(c.out, out) << c.in;
  }
  // Cut to the room, never inside an escape; the result still gives the whole length.
  char small[6];
  // The full result is ab, \r, \n and c, 7 characters. Five fit beside the terminator, but the
  // second escape needs two places and one is left, so the text ends after \r.
  EXPECT_EQ(7u, IaxEscapeText(small, sizeof(small), "ab\r\nc", 5));
  EXPECT_STREQ("ab\\r", small);
  char cut[5];
  EXPECT_EQ(7u, IaxEscapeText(cut, sizeof(cut), "abc\x01", 4));
  EXPECT_STREQ("abc", cut);
}

// Unescaped, the line break in the caller's name would start a line that reads like the trace of
// another frame.
TEST_F(IaxTest, TraceKeepsAPeersTextOnItsOwnLine) {
  Bytes f = FullFrame(5, 6, 100, 1, 2, IAX_FRAME_IAX, IAX_CMD_NEW,
                      Cat({IeText(IAX_IE_CALLING_NAME, "Eve\r\nRx-Frame forged"),
                           IeText(IAX_IE_CALLING_NUMBER, "600\n")}));
  IaxShowFrame(nullptr, f.data(), 1, &peer, (int)f.size() - 12);
  std::string t = Trace();
  EXPECT_NE(std::string::npos, t.find("   CALLING NAME    : Eve\\r\\nRx-Frame forged\n"));
  EXPECT_NE(std::string::npos, t.find("   CALLING NUMBER  : 600\\n\n"));
  EXPECT_EQ(std::string::npos, t.find("\nRx-Frame forged"));
}

// The version element uses 4 of the 7 bytes. The username then claims 2 + 9 = 11 bytes while 3
// remain.
TEST_F(IaxTest, TraceOfAnOverlongElementStopsTheDump) {
  Bytes f = FullFrame(5, 6, 100, 1, 2, IAX_FRAME_IAX, IAX_CMD_NEW,
                      Cat({IeU16(IAX_IE_VERSION, 2), {IAX_IE_USERNAME, 9, 'x'}}));
  IaxShowFrame(nullptr, f.data(), 1, &peer, (int)f.size() - 12);
  EXPECT_NE(std::string::npos,
            Trace().find("Total IE length of 11 bytes exceeds remaining frame length of 3 bytes\n"));
}

// Frames --------------------------------------------------------------------------

TEST_F(IaxTest, FramesAreCountedAndASecondFreeIsCaught) {
  // The counters cover the whole process, so the test compares against their values from before.
  int all = IaxFrameCount(), out = IaxFrameCountOut();
  IaxFrame *f = IaxFrameNew(IAX_DIR_OUT, 10);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(all + 1, IaxFrameCount());
  EXPECT_EQ(out + 1, IaxFrameCountOut());
  IaxFrameDesc d = {IAX_FRAME_TEXT, 0, 3, 0, "abc"};
  IaxFrameWrap(f, &d);
  // Wrapping copies the data into the frame's own payload, so the descriptor's buffer need not
  // outlive it.
  EXPECT_EQ(0, memcmp(f->af.data, "abc", 3));
  EXPECT_EQ(f->payload, f->af.data);
  IaxFrameFree(f);
  EXPECT_EQ(all, IaxFrameCount());
  // Under ASan a read of the freed frame would abort here.
  IaxFrameFree(f);
  // The second free must be reported and must not lower the count again.
  EXPECT_NE(std::string::npos, Errors().find("Attempt to double free frame detected\n"));
  EXPECT_EQ(all, IaxFrameCount());
}
