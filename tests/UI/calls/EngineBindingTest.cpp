#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "AppState.h"
#include "EngineBinding.h"
#include "FakeCallEngine.h"
#include "VoiceEngineCore.h"

namespace {
VoiceCodecRecord Codec(int32_t payloadType, const char* name, int32_t packetSize, int32_t rate) {
  VoiceCodecRecord c{};
  c.payloadType = payloadType;
  // Copies one byte less than the array holds: strncpy adds no terminator when the name fills the
  // space, so the last byte has to stay the zero that c{} put there.
  std::strncpy(c.name, name, sizeof c.name - 1);
  c.frequency = 8000;
  c.packetSize = packetSize;
  c.channels = 1;
  c.rate = rate;
  return c;
}

// Packet sizes differ from 160 so that the binding's own setting shows; names that only
// begin like a wanted one come first so that a prefix match shows.
std::vector<VoiceCodecRecord> UsualList() {
  // PCMU-WB stands at index 1 before PCMU at 2, and G729D at 3 before G729 at 4, so a search that
  // compares only the first four characters stops one entry too early.
  return {Codec(8, "PCMA", 160, 64000), Codec(96, "PCMU-WB", 320, 128000),
          Codec(0, "PCMU", 240, 64000), Codec(97, "G729D", 80, 6400),
          Codec(18, "G729", 240, 8000)};
}

// A voice engine with a chosen codec list and chosen failures; the calls that change its
// state go into the journal shared with the call engine's stand-in.
class FakeVoiceEngine : public VoiceEngine {
public:
  std::vector<VoiceCodecRecord> codecs = UsualList();
  // The three results are handed back unchanged by the calls they belong to. Zero is the working
  // case; the failure tests set -1.
  int initResult = 0;
  int channelResult = 0;
  int sendCodecResult = 0;
  // VE_GetNofCodecs still reports the full count while each read fails, which gives a list that
  // has entries but none that can be read.
  bool codecsUnreadable = false;
  // Starts at a value that no test expects, so a missing VE_SetNetworkStatus call cannot pass for
  // status 0.
  int networkStatus = -1;
  bool haveSendCodec = false;
  VoiceCodecRecord sendCodec{};

  int VE_Init() override { return Note("VE_Init", initResult); }
  void VE_SetNetworkStatus(int status) override {
    networkStatus = status;
    Note("VE_SetNetworkStatus(" + std::to_string(status) + ")");
  }
  int VE_CreateChannel() override { return Note("VE_CreateChannel", channelResult); }
  // A failed read returns -1 and leaves the caller's record as it was.
  int VE_GetCodec(int16_t index, VoiceCodecRecord& codec) override {
    if (codecsUnreadable || index < 0 || index >= static_cast<int>(codecs.size()))
      return -1;
    codec = codecs[static_cast<size_t>(index)];
    return 0;
  }
  int VE_GetNofCodecs() override { return static_cast<int>(codecs.size()); }
  int VE_SetSendCodec(int ch, const VoiceCodecRecord& codec) override {
    // A refused codec is not kept, but the call still goes into the journal below.
    if (sendCodecResult != -1) {
      haveSendCodec = true;
      sendCodec = codec;
    }
    return Note("VE_SetSendCodec(" + std::to_string(ch) + "," + codec.name + ")",
                sendCodecResult);
  }
  void VE_StartPlayout(int ch) override { Note("VE_StartPlayout(" + std::to_string(ch) + ")"); }
  void VE_StartSend(int ch) override { Note("VE_StartSend(" + std::to_string(ch) + ")"); }
  void VE_StopPlayout(int ch) override { Note("VE_StopPlayout(" + std::to_string(ch) + ")"); }
  void VE_StopSend(int ch) override { Note("VE_StopSend(" + std::to_string(ch) + ")"); }
  // The volume and gain calls leave no journal entry, so the exact journal comparisons below say
  // nothing about them.
  void VE_SetSpeakerVolume(unsigned) override {}
  unsigned VE_GetSpeakerVolume() override { return 0; }
  void VE_SetMicVolume(unsigned) override {}
  unsigned VE_GetMicVolume() override { return 0; }
  void VE_SetAGCStatus(int) override {}

private:
  // Records the call before handing back its result, so a call set to fail shows in the journal as
  // well.
  static int Note(const std::string& call, int result = 0) {
    EngineJournal().push_back(call);
    return result;
  }
};

// The creation hook takes no arguments, so the engine it is to return is passed through this
// global. It owns nothing: it points to the fixture's engine or to a test's local one, and null
// plays a creation that failed.
VoiceEngine* g_nextVoiceEngine;
VoiceEngine* CreateNextVoiceEngine() {
  return g_nextVoiceEngine;
}

std::vector<std::string> g_logLines;
void RecordLogLine(const char* line) {
  g_logLines.push_back(line);
}
// For death tests: the child's log lines can only be seen on its standard error.
void LogLineToStderr(const char* line) {
  std::fprintf(stderr, "LOG: %s\n", line);
}

int TestCallback(VoipEvent) {
  return 0;
}

// Googletest builds a new fixture for each test, so the voice engine starts with its defaults; the
// globals outlive the fixture and have to be reset by hand.
class EngineBindingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetFakeCallEngine();
    g_logLines.clear();
    g_pVoiceEngine = nullptr;
    g_nextVoiceEngine = &voice;
    // Connection 1 is the default here, so start-up tests that set no connection expect G729 and
    // network status 3.
    g_nConnection = 1;
  }
  void TearDown() override {
    // The global may still point to the voice member, which is destroyed with the fixture right
    // after this.
    g_pVoiceEngine = nullptr;
    g_nConnection = 1;
  }

  // Log lines are kept in memory unless a test passes another function; the death tests do, as a
  // child's memory is lost to the parent.
  static EngineStartHooks Hooks(void (*log)(const char*) = RecordLogLine) {
    return EngineStartHooks{TestCallback, CreateNextVoiceEngine, log};
  }

  FakeVoiceEngine voice;
};
}  // namespace

struct CodecChoice {
  const char* what;
  int connection;
  int32_t payloadType;  // identifies the list entry taken
  const char* name;
  int32_t packetSize;
  int networkStatus;
  int format;
};

// Googletest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const CodecChoice& c, std::ostream* os) {
  *os << c.what;
}

class SelectCodecTest : public EngineBindingTest,
                        public ::testing::WithParamInterface<CodecChoice> {};

TEST_P(SelectCodecTest, SetsBothEnginesToOneCodec) {
  const CodecChoice& c = GetParam();
  g_pVoiceEngine = &voice;
  SelectCodec(c.connection);

  // Stops here if no codec was accepted, as the checks below would otherwise compare against a
  // zeroed record.
  ASSERT_TRUE(voice.haveSendCodec);
  EXPECT_EQ(c.payloadType, voice.sendCodec.payloadType);
  EXPECT_STREQ(c.name, voice.sendCodec.name);
  EXPECT_EQ(c.packetSize, voice.sendCodec.packetSize);
  // The rest of the record goes back as the engine listed it.
  VoiceCodecRecord listed{};
  // Payload types are unique in the usual list, so at most one entry matches. The packet size is
  // left out of the comparison with it because the modem choice changes it, from 240 to 160 for
  // G729.
  for (const VoiceCodecRecord& r : voice.codecs)
    if (r.payloadType == c.payloadType)
      listed = r;
  EXPECT_EQ(listed.frequency, voice.sendCodec.frequency);
  EXPECT_EQ(listed.channels, voice.sendCodec.channels);
  EXPECT_EQ(listed.rate, voice.sendCodec.rate);

  EXPECT_EQ(c.networkStatus, voice.networkStatus);
  // Preferred and allowed are the same single format, so the call engine is given no other codec
  // that the voice engine is not set to.
  EXPECT_EQ(c.format, g_fakeCallEngine.preferredFormat);
  EXPECT_EQ(c.format, g_fakeCallEngine.allowedFormats);
}

// Broadband keeps the 240 listed for PCMU, while G729 is listed with 240 and must come back with
// 160. The row with 7 shows that the test is for non-zero, not for 1.
INSTANTIATE_TEST_SUITE_P(
    ConnectionTypes, SelectCodecTest,
    ::testing::Values(
        CodecChoice{"Broadband", 0, 0, "PCMU", 240, 0, IAX_FORMAT_ULAW},
        CodecChoice{"Modem", 1, 18, "G729", 160, 3, IAX_FORMAT_G729A},
        CodecChoice{"AnyNonZeroIsModem", 7, 18, "G729", 160, 3, IAX_FORMAT_G729A}),
    [](const ::testing::TestParamInfo<CodecChoice>& info) { return info.param.what; });

TEST_F(EngineBindingTest, ChangingTheConnectionSwitchesBothEngines) {
  g_pVoiceEngine = &voice;
  // The modem choice goes first so that status 3 and the G729 format are in place, and the second
  // call has to replace each of them.
  SelectCodec(1);
  SelectCodec(0);
  EXPECT_STREQ("PCMU", voice.sendCodec.name);
  EXPECT_EQ(0, voice.networkStatus);
  EXPECT_EQ(IAX_FORMAT_ULAW, g_fakeCallEngine.preferredFormat);
  EXPECT_EQ(IAX_FORMAT_ULAW, g_fakeCallEngine.allowedFormats);
}

// The voice engine the dialer really ships, started the way the main window starts it.
TEST_F(EngineBindingTest, StartsWithTheShippedVoiceEngine) {
  struct {
    int connection;
    const char* name;
    int format;
  } const cases[] = {{0, "PCMU", IAX_FORMAT_ULAW}, {1, "G729", IAX_FORMAT_G729A}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second turn could pass on values left by the first.
    ResetFakeCallEngine();
    VoiceEngineCore core(nullptr);
    g_nextVoiceEngine = &core;
    g_nConnection = c.connection;

    StartEngine(Hooks());

    EXPECT_EQ(&core, g_pVoiceEngine);
    VoiceCodecRecord send{};
    ASSERT_TRUE(core.SendCodec(send));
    EXPECT_STREQ(c.name, send.name);
    EXPECT_EQ(160, send.packetSize);
    EXPECT_EQ(c.format, g_fakeCallEngine.preferredFormat);
    EXPECT_EQ(c.format, g_fakeCallEngine.allowedFormats);
    EXPECT_EQ(VOIP_AUDIO_SOUNDCARD, g_fakeCallEngine.audioType);
    EXPECT_EQ(1, g_fakeCallEngine.numCalls);
    EXPECT_EQ(&TestCallback, g_fakeCallEngine.callback);
    EXPECT_TRUE(g_fakeCallEngine.threadRunning);
    EXPECT_TRUE(g_logLines.empty());
    // The core is destroyed at the end of this turn, so the global must let go of it first.
    g_pVoiceEngine = nullptr;
  }
}

// One row sets what the two initialising calls return and lists the log lines expected, in order.
struct StartFailure {
  const char* what;
  int initializeResult;
  int voiceInitResult;
  std::vector<std::string> logLines;
};

void PrintTo(const StartFailure& f, std::ostream* os) {
  *os << f.what;
}

class StartEngineTest : public EngineBindingTest,
                        public ::testing::WithParamInterface<StartFailure> {};

// A failed voip_initialize or VE_Init is logged and start-up goes on in full; the codec
// is chosen before the callback goes in, and the callback before the thread can call it.
TEST_P(StartEngineTest, LogsFailuresThatDoNotStopStartUp) {
  const StartFailure& f = GetParam();
  g_fakeCallEngine.initializeResult = f.initializeResult;
  voice.initResult = f.voiceInitResult;

  StartEngine(Hooks());

  // The same list holds for every row, which is how the test shows that a failure skips no step.
  // The 0 in VE_SetSendCodec is the channel that VE_CreateChannel returned, and 256 is the G729
  // format, once as preferred and once as allowed.
  const std::vector<std::string> expected = {
      "voip_initialize(99,1)",    "VE_Init",
      "VE_CreateChannel",         "VE_SetNetworkStatus(3)",
      "VE_SetSendCodec(0,G729)",  "voip_set_formats(256,256)",
      "voip_set_event_callback",  "voip_start_processing_thread"};
  EXPECT_EQ(expected, EngineJournal());
  EXPECT_EQ(&voice, g_pVoiceEngine);
  EXPECT_EQ(&TestCallback, g_fakeCallEngine.callback);
  EXPECT_EQ(f.logLines, g_logLines);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartEngineTest,
    ::testing::Values(
        StartFailure{"None", 0, 0, {}},
        StartFailure{"CallEngine", -1, 0, {"voip_initialize failed"}},
        StartFailure{"VoiceEngineInit", 0, -1, {"Could not initialize voice engine"}},
        StartFailure{"Both", -1, -1,
                     {"voip_initialize failed", "Could not initialize voice engine"}}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.what; });

// The arrange function changes the fixture's engine, or the global the creation hook reads, before
// start-up. A lambda without captures converts to this plain pointer.
struct FatalCase {
  const char* what;
  void (*arrange)(FakeVoiceEngine& voice);
  int connection;
  const char* stderrPattern;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
  *os << c.what;
}

class FatalStartTest : public EngineBindingTest,
                       public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalStartTest, EndsTheProgramWithExitCodeOne) {
  const FatalCase& c = GetParam();
  c.arrange(voice);
  g_nConnection = c.connection;
  // StartEngine runs in the child, so the globals it changes keep their values in this process.
  // The pattern covers the whole of standard error, so an extra line fails the test too.
  EXPECT_EXIT(StartEngine(Hooks(LogLineToStderr)), ::testing::ExitedWithCode(1),
              c.stderrPattern);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FatalStartTest,
    ::testing::Values(
        FatalCase{"NoG729Entry",
                  [](FakeVoiceEngine& v) {
                    // Leaves G729D as the only near match: a prefix comparison would accept it,
                    // and the program would not end.
                    v.codecs = {Codec(0, "PCMU", 160, 64000), Codec(97, "G729D", 80, 6400)};
                  },
                  1, "^FATAL ERROR: Get codec for preferred codec failed\\.\\s*$"},
        FatalCase{"NoPcmuEntry",
                  [](FakeVoiceEngine& v) { v.codecs = {Codec(18, "G729", 160, 8000)}; }, 0,
                  "^FATAL ERROR: Get codec for preferred codec failed\\.\\s*$"},
        FatalCase{"EntriesUnreadable", [](FakeVoiceEngine& v) { v.codecsUnreadable = true; }, 1,
                  "^FATAL ERROR: Get codec for preferred codec failed\\.\\s*$"},
        FatalCase{"SendCodecRefused", [](FakeVoiceEngine& v) { v.sendCodecResult = -1; }, 1,
                  "^FATAL ERROR: Set codec failed\\.\\s*$"},
        FatalCase{"NoChannel", [](FakeVoiceEngine& v) { v.channelResult = -1; }, 1,
                  "^FATAL ERROR: cannot create channel\\s*$"},
        FatalCase{"NoVoiceEngine", [](FakeVoiceEngine&) { g_nextVoiceEngine = nullptr; }, 1,
                  "^LOG: Could not create voice engine\\s+FATAL ERROR: cannot create channel\\s*$"}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.what; });

// The runtime's exit, not an abrupt one: handlers registered for process exit still run,
// so the log file gets its closing line.
TEST(FatalError, RunsTheExitHandlers) {
  // The handler is registered inside the statement, so it exists in the child alone. Its line must
  // follow the error text; a program ended by abort would not print it.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handler ran\n", stderr); });
        FatalError("some text");
      },
      ::testing::ExitedWithCode(1), "^FATAL ERROR: some text\\s+exit handler ran\\s*$");
}

// What log-out does with a call up: the channel stops with the call, the thread runs on.
TEST_F(EngineBindingTest, HangUpStopsPlayoutAndSendingAndLeavesTheThreadRunning) {
  g_pVoiceEngine = &voice;
  g_fakeCallEngine.threadRunning = true;

  HangUpAndStopVoice();

  const std::vector<std::string> expected = {"voip_hangup_selected_call", "VE_StopPlayout(0)",
                                             "VE_StopSend(0)"};
  EXPECT_EQ(expected, EngineJournal());
  EXPECT_TRUE(g_fakeCallEngine.threadRunning);
}

TEST_F(EngineBindingTest, StopHangsUpStopsTheChannelThenGivesTheThreadASecond) {
  g_pVoiceEngine = &voice;
  g_fakeCallEngine.threadRunning = true;

  StopEngine();

  const std::vector<std::string> expected = {
      "voip_hangup_selected_call", "VE_StopPlayout(0)", "VE_StopSend(0)", "voip_sleep_ms(1000)",
      "voip_stop_processing_thread"};
  EXPECT_EQ(expected, EngineJournal());
  EXPECT_FALSE(g_fakeCallEngine.threadRunning);
  // The engine object lives on until the process ends.
  EXPECT_EQ(&voice, g_pVoiceEngine);
}
