/*
 * Exercises VoiceEngineCore through its VE_ calls, with an in-memory fake standing in for the
 * system's level controls or a null pointer for none at all. The engine is given a plain pointer
 * to the fake, so each test makes the fake first and lets it outlive the engine. Calls that need a
 * channel come after VE_Init and then VE_CreateChannel, and sending also needs a send codec. The
 * last test runs the engine on a second thread, so that a deadlock fails the test instead of
 * hanging it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "VoiceEngineCore.h"

namespace {
// A system with optional speaker and microphone controls that counts writes.
class FakeLevels : public VoiceLevelControl {
public:
  bool hasSpeaker = true;
  bool hasMic = true;
  unsigned speaker = 100;
  unsigned mic = 50;
  int writes = 0;

  bool GetSpeakerLevel(unsigned& level) override { return Read(hasSpeaker, speaker, level); }
  bool SetSpeakerLevel(unsigned level) override { return Write(hasSpeaker, speaker, level); }
  bool GetMicLevel(unsigned& level) override { return Read(hasMic, mic, level); }
  bool SetMicLevel(unsigned level) override { return Write(hasMic, mic, level); }

private:
  // Leaves level untouched when the control is missing, so the result must be looked at before the
  // value.
  static bool Read(bool has, unsigned value, unsigned& level) {
    if (has)
      level = value;
    return has;
  }
  // Stores the level as given, without a cap, and counts only the writes that reach a control. A
  // capped value seen in the fake was therefore capped by the engine.
  bool Write(bool has, unsigned& value, unsigned level) {
    if (!has)
      return false;
    value = level;
    ++writes;
    return true;
  }
};

// Asks the engine for a level again while the engine asks it, as a window handler does when
// the system delivers a sent message during a mixer call.
class ReenteringLevels : public FakeLevels {
public:
  VoiceEngine* engine = nullptr;
  bool GetMicLevel(unsigned& level) override {
    // The flag stops the recursion after one round, because the inner VE_GetMicVolume can come
    // back into this method. Until the test sets engine, the call goes straight to the base class.
    if (engine && !inside_) {
      inside_ = true;
      engine->VE_GetSpeakerVolume();
      engine->VE_GetMicVolume();
      inside_ = false;
    }
    return FakeLevels::GetMicLevel(level);
  }

private:
  bool inside_ = false;
};

// If no name matches, the test is marked as failed but runs on, with whatever the last lookup left
// in the record.
VoiceCodecRecord CodecNamed(VoiceEngine& engine, const char* name) {
  VoiceCodecRecord c{};
  for (int16_t i = 0; i < engine.VE_GetNofCodecs(); ++i)
    if (engine.VE_GetCodec(i, c) == 0 && std::strcmp(c.name, name) == 0)
      return c;
  ADD_FAILURE() << "no codec " << name;
  return c;
}
}  // namespace

TEST(VoiceEngineCore, CodecListHoldsPcmuAndG729) {
  VoiceEngineCore engine(nullptr);
  ASSERT_GE(engine.VE_GetNofCodecs(), 2);
  VoiceCodecRecord pcmu = CodecNamed(engine, "PCMU");
  EXPECT_EQ(pcmu.payloadType, 0);
  EXPECT_EQ(pcmu.frequency, 8000);
  VoiceCodecRecord g729 = CodecNamed(engine, "G729");
  EXPECT_EQ(g729.payloadType, 18);
  EXPECT_EQ(g729.frequency, 8000);
  VoiceCodecRecord none{};
  // The count itself is the first index past the end; with -1 below, both edges of the range are
  // covered.
  EXPECT_EQ(engine.VE_GetCodec(static_cast<int16_t>(engine.VE_GetNofCodecs()), none), -1);
  EXPECT_EQ(engine.VE_GetCodec(-1, none), -1);
}

TEST(VoiceEngineCore, OneChannelAfterInitialisation) {
  VoiceEngineCore engine(nullptr);
  EXPECT_EQ(engine.VE_CreateChannel(), -1) << "before VE_Init";
  ASSERT_EQ(engine.VE_Init(), 0);
  // The result is the channel's number, not a status: 0 is the one channel, and a second request
  // gets -1.
  EXPECT_EQ(engine.VE_CreateChannel(), 0);
  EXPECT_EQ(engine.VE_CreateChannel(), -1);
}

TEST(VoiceEngineCore, SendCodecMustBeAListedCodecOnChannelZero) {
  VoiceEngineCore engine(nullptr);
  VoiceCodecRecord g729 = CodecNamed(engine, "G729");
  // The codec comes from the engine's own list, so the refusal can only be due to the missing
  // channel.
  EXPECT_EQ(engine.VE_SetSendCodec(0, g729), -1) << "no channel yet";
  engine.VE_Init();
  engine.VE_CreateChannel();

  struct Case {
    const char* what;
    void (*change)(VoiceCodecRecord&);
    int result;
  };
  // A G729 frame is 10 ms, or 80 samples at 8000 Hz. Sizes 80 and 160 are whole frames, while 100
  // is not. 960 is twelve whole frames and still refused, so being a multiple of 80 is not enough.
  const Case cases[] = {
      {"as listed", [](VoiceCodecRecord&) {}, 0},
      {"packet 160", [](VoiceCodecRecord& c) { c.packetSize = 160; }, 0},
      {"packet 80", [](VoiceCodecRecord& c) { c.packetSize = 80; }, 0},
      {"packet 100", [](VoiceCodecRecord& c) { c.packetSize = 100; }, -1},
      {"packet 0", [](VoiceCodecRecord& c) { c.packetSize = 0; }, -1},
      {"packet 960", [](VoiceCodecRecord& c) { c.packetSize = 960; }, -1},
      {"unknown name", [](VoiceCodecRecord& c) { std::strcpy(c.name, "G723"); }, -1},
      {"wrong payload", [](VoiceCodecRecord& c) { c.payloadType = 99; }, -1},
      {"wrong rate", [](VoiceCodecRecord& c) { c.frequency = 16000; }, -1},
  };
  for (const Case& c : cases) {
    // Each case alters a fresh copy, so one case's change cannot cause the next one's result.
    VoiceCodecRecord codec = g729;
    c.change(codec);
    EXPECT_EQ(engine.VE_SetSendCodec(0, codec), c.result) << c.what;
  }
  EXPECT_EQ(engine.VE_SetSendCodec(1, g729), -1) << "channel 1 does not exist";

  // The last size accepted in the loop was 80, so reading back 160 shows that this call replaced
  // the stored codec.
  VoiceCodecRecord chosen = g729;
  chosen.packetSize = 160;
  ASSERT_EQ(engine.VE_SetSendCodec(0, chosen), 0);
  VoiceCodecRecord current{};
  ASSERT_TRUE(engine.SendCodec(current));
  EXPECT_STREQ(current.name, "G729");
  EXPECT_EQ(current.packetSize, 160);
}

TEST(VoiceEngineCore, SendingPlayoutAndGainControl) {
  VoiceEngineCore engine(nullptr);
  engine.VE_Init();
  engine.VE_CreateChannel();
  engine.VE_StartSend(0);
  EXPECT_FALSE(engine.IsSending()) << "nothing to send with before a send codec is set";
  engine.VE_SetSendCodec(0, CodecNamed(engine, "PCMU"));
  engine.VE_SetAGCStatus(0);
  engine.VE_StartSend(0);
  engine.VE_StartPlayout(0);
  EXPECT_TRUE(engine.IsSending());
  EXPECT_TRUE(engine.IsPlaying());
  EXPECT_FALSE(engine.AgcEnabled());
  engine.VE_StopSend(0);
  engine.VE_StopPlayout(0);
  EXPECT_FALSE(engine.IsSending());
  EXPECT_FALSE(engine.IsPlaying());
  engine.VE_SetNetworkStatus(3);
  EXPECT_EQ(engine.NetworkStatus(), 3);
}

TEST(VoiceEngineCore, LevelsActOnTheSystemControls) {
  FakeLevels system;
  VoiceEngineCore engine(&system);
  EXPECT_EQ(engine.VE_GetMicVolume(), 50u);
  EXPECT_EQ(engine.VE_GetSpeakerVolume(), 100u);
  engine.VE_SetMicVolume(200);
  engine.VE_SetSpeakerVolume(300);  // beyond the scale
  EXPECT_EQ(system.mic, 200u);
  EXPECT_EQ(system.speaker, 255u);
  // Someone else changed the system level: the engine reports what is in force.
  system.mic = 17;
  EXPECT_EQ(engine.VE_GetMicVolume(), 17u);
  // Restoring the level in force writes nothing.
  int writes = system.writes;
  // The engine's own last request was 200. Comparing with that remembered level would cause a
  // write here; the count stays the same only if the comparison uses the system's current 17.
  engine.VE_SetMicVolume(17);
  EXPECT_EQ(system.writes, writes);
}

TEST(VoiceEngineCore, KeepsItsOwnLevelWhereTheSystemHasNoControl) {
  FakeLevels system;
  system.hasMic = false;
  VoiceEngineCore engine(&system);
  // Zero has to be kept as a real level, not taken as a sign that none was set.
  engine.VE_SetMicVolume(0);  // muted
  EXPECT_EQ(engine.VE_GetMicVolume(), 0u);
  engine.VE_SetMicVolume(999);
  EXPECT_EQ(engine.VE_GetMicVolume(), 255u);
  // A missing microphone control does not turn off the speaker's: this level still reaches the
  // system.
  engine.VE_SetSpeakerVolume(40);
  EXPECT_EQ(system.speaker, 40u);

  VoiceEngineCore alone(nullptr);
  alone.VE_SetSpeakerVolume(12);
  EXPECT_EQ(alone.VE_GetSpeakerVolume(), 12u);
}

TEST(VoiceEngineCore, ALevelAskedForAgainDuringTheSystemsCallIsAnswered) {
  // The thread is detached and may still be running if the wait below gives up and the test
  // returns. The shared pointers it captures keep the fake, the engine and the promise alive until
  // then.
  auto levels = std::make_shared<ReenteringLevels>();
  auto engine = std::make_shared<VoiceEngineCore>(levels.get());
  levels->engine = engine.get();
  // On a thread of its own: a wait on a lock its thread holds would never end.
  auto done = std::make_shared<std::promise<unsigned>>();
  std::future<unsigned> result = done->get_future();
  std::thread([levels, engine, done] {
    engine->VE_SetMicVolume(80);
    // Reading the level enters the fake's GetMicLevel, which calls the engine again on this same
    // thread.
    done->set_value(engine->VE_GetMicVolume());
  }).detach();
  // This must be an ASSERT: after a timeout, result.get() below would block without limit.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the engine waits on its own lock";
  EXPECT_EQ(result.get(), 80u);
}
