/*
 * Drives the volume classes against the fake mixer and checks the raw values that reach its lines;
 * the last two tests use the real system instead. MixerControl works in raw values and keeps its
 * handle open, MixerLevelControl scales levels of 0 to 255 and closes the mixer after each access,
 * and VoiceEngineCore sits on top of the latter. A test fills fake_mixer::devices before it builds
 * a MixerControl, because the constructor already opens mixer 0.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AppDirectory.h"
#include "FakeMixer.h"
#include "MixerControl.h"
#include "MixerLevelControl.h"
#include "VoiceEngine.h"
#include "VoiceEngineCore.h"

namespace {
class Mixer : public testing::Test {
protected:
  void SetUp() override { fake_mixer::Reset(); }
};
}  // namespace

TEST_F(Mixer, WorkingMixerWritesTheSpeakersVolume) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(1000, 0)};
  MixerControl mixer(fake_mixer::Api());
  EXPECT_STREQ(mixer.LineName(), "Speakers");
  EXPECT_STREQ(mixer.ControlName(), "Speakers Volume");
  EXPECT_EQ(mixer.Maximum(), 65535u);

  // A device of -1 means the mixer in use now; another number switches to that mixer.
  EXPECT_TRUE(mixer.SetVolume(43253, -1));
  EXPECT_EQ(fake_mixer::Speakers(0)->value, 43253u);
  DWORD value = 0;
  EXPECT_TRUE(mixer.GetVolume(value));
  EXPECT_EQ(value, 43253u);
  EXPECT_EQ(fake_mixer::openHandles, 1) << "the handle stays open between calls";
}

TEST_F(Mixer, AnotherDeviceThatIsNotThereFailsAndTheRetryReturnsToMixerZero) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(1000, 0), fake_mixer::TypicalDevice(2000, 0)};
  MixerControl mixer(fake_mixer::Api());
  // The two devices are 0 and 1, so 2 is the first index that does not exist. The object is left
  // without an open mixer until the retry.
  EXPECT_FALSE(mixer.SetVolume(30000, 2));
  EXPECT_EQ(fake_mixer::openHandles, 0) << "mixer 0 was closed first";
  EXPECT_TRUE(mixer.ReopenSetVolume(30000));
  EXPECT_EQ(mixer.MixerId(), 0u);
  EXPECT_EQ(fake_mixer::Speakers(0)->value, 30000u);
  EXPECT_EQ(fake_mixer::Speakers(1)->value, 2000u);

  // A device that exists keeps the object afterwards.
  EXPECT_TRUE(mixer.SetVolume(12345, 1));
  EXPECT_EQ(fake_mixer::Speakers(1)->value, 12345u);
  // With -1 the write must land on mixer 1, which the call before selected, and not on mixer 0.
  EXPECT_TRUE(mixer.SetVolume(222, -1));
  EXPECT_EQ(fake_mixer::Speakers(1)->value, 222u);
  EXPECT_EQ(fake_mixer::openHandles, 1);
}

// SetUp has left the device list empty. The 777 shows that a failed read does not touch the
// caller's variable.
TEST_F(Mixer, NoMixerDeviceAtAll) {
  MixerControl mixer(fake_mixer::Api());
  EXPECT_FALSE(mixer.Init(0));
  EXPECT_TRUE(mixer.Open()) << "nothing to open is no failure";
  DWORD value = 777;
  EXPECT_FALSE(mixer.GetVolume(value));
  EXPECT_EQ(value, 777u);
  EXPECT_FALSE(mixer.SetVolume(1, -1));
  EXPECT_FALSE(mixer.ReopenGetVolume(value));
  EXPECT_FALSE(mixer.ReopenSetVolume(1));
  EXPECT_EQ(value, 777u);
}

TEST_F(Mixer, SpeakersLineWithoutVolumeControl) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(1000, 0)};
  // Must come before the MixerControl is built, so that the line has no volume control from the
  // start.
  fake_mixer::Speakers(0)->hasVolume = false;
  MixerControl mixer(fake_mixer::Api());
  EXPECT_FALSE(mixer.FindVolumeControl());
  DWORD value = 5;
  EXPECT_FALSE(mixer.GetVolume(value));
  EXPECT_FALSE(mixer.SetVolume(9, -1));
  EXPECT_EQ(value, 5u);
}

TEST_F(Mixer, ReplacedDeviceRecoversThroughTheRetry) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(1000, 0)};
  MixerControl mixer(fake_mixer::Api());
  // The handle was taken at generation 0 and the device is now at 1, so the plain read fails. The
  // retry opens a new handle, which carries the new generation.
  fake_mixer::devices[0].generation++;  // removed and plugged in again
  DWORD value = 0;
  EXPECT_FALSE(mixer.GetVolume(value));
  EXPECT_TRUE(mixer.ReopenGetVolume(value));
  EXPECT_EQ(value, 1000u);
  EXPECT_FALSE(fake_mixer::devices.empty());
}

TEST_F(Mixer, DestructionClosesTheMixer) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(1000, 0)};
  {
    // The inner scope ends this object's life before the final count of open handles.
    MixerControl mixer(fake_mixer::Api());
    EXPECT_EQ(fake_mixer::openHandles, 1);
    mixer.Init(0);  // reinitialising must not leak the open handle
    EXPECT_EQ(fake_mixer::openHandles, 1);
  }
  EXPECT_EQ(fake_mixer::openHandles, 0);
}

TEST_F(Mixer, VoiceLevelsScaleOntoEachControlsRange) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(0, 0)};
  fake_mixer::Microphone(0)->maximum = 100;
  MixerLevelControl levels(fake_mixer::Api());

  // The microphone's 101 steps cannot hold every level: it reads back the nearest one.
  struct Case {
    unsigned level;
    DWORD speakersRaw;
    DWORD micRaw;
    unsigned micBack;
  };
  // Speakers: 128 * 65535 / 255 = 32896 exactly. Microphone: 128 * 100 / 255 = 50.2, stored as 50,
  // and 50 * 255 / 100 = 127.5 reads back as 128. Level 169 gives 66.3, stored as 66, which reads
  // back as 168.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{128, 32896, 50, 128}, Case{169, 43433, 66, 168},
                        Case{255, 65535, 100, 255}}) {
    ASSERT_TRUE(levels.SetSpeakerLevel(c.level));
    ASSERT_TRUE(levels.SetMicLevel(c.level));
    EXPECT_EQ(fake_mixer::Speakers(0)->value, c.speakersRaw) << c.level;
    EXPECT_EQ(fake_mixer::Microphone(0)->value, c.micRaw) << c.level;
    // 999 lies outside the level range, so a getter that reports success without writing would be
    // noticed.
    unsigned speaker = 999, mic = 999;
    ASSERT_TRUE(levels.GetSpeakerLevel(speaker));
    ASSERT_TRUE(levels.GetMicLevel(mic));
    EXPECT_EQ(speaker, c.level);
    EXPECT_EQ(mic, c.micBack);
  }
  EXPECT_EQ(fake_mixer::openHandles, 0) << "each access closes the mixer again";
}

TEST_F(Mixer, RecordingLevelIsTheRecordingLinesOwnVolumeWhereItHasOne) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(0, 1234)};
  FakeMixerLine& recording = fake_mixer::devices[0].destinations[1];
  // Now the recording line and its microphone source both have a volume. The line's own comes
  // first, and the source must keep its 1234.
  recording.hasVolume = true;
  MixerLevelControl levels(fake_mixer::Api());
  ASSERT_TRUE(levels.SetMicLevel(255));
  EXPECT_EQ(recording.value, 65535u);
  EXPECT_EQ(fake_mixer::Microphone(0)->value, 1234u);

  // Neither the line nor a microphone source with a volume: the system has no control.
  recording.hasVolume = false;
  // Removes the microphone, the last source. The CD source that remains still has a volume, and it
  // must not be taken for the microphone.
  recording.sources.pop_back();
  EXPECT_FALSE(levels.SetMicLevel(10));
  unsigned level = 3;
  EXPECT_FALSE(levels.GetMicLevel(level));
  EXPECT_EQ(level, 3u);
}

TEST_F(Mixer, MicrophoneOnTheMixerThatHasTheRecordingLine) {
  // Playback and capture as two mixer devices, the way Wine and newer Windows show them.
  FakeMixerDevice playback = fake_mixer::TypicalDevice(0, 0);
  playback.destinations.pop_back();
  FakeMixerDevice capture = fake_mixer::TypicalDevice(0, 0);
  // The recording line moves to index 0 of this device, so the Microphone helper does not fit it
  // and the test keeps its own reference.
  capture.destinations.erase(capture.destinations.begin());
  fake_mixer::devices = {playback, capture};
  FakeMixerLine& recording = fake_mixer::devices[1].destinations[0];

  MixerLevelControl levels(fake_mixer::Api());
  // Mixer 0 has no recording line here, so the search has to go on to mixer 1.
  ASSERT_TRUE(levels.SetMicLevel(255));
  EXPECT_EQ(recording.sources[1].value, 65535u);
  ASSERT_TRUE(levels.SetSpeakerLevel(255));
  EXPECT_EQ(fake_mixer::Speakers(0)->value, 65535u);
  EXPECT_EQ(fake_mixer::openHandles, 0);
}

TEST_F(Mixer, VoiceEngineRestoresTheSystemVolumeExactly) {
  fake_mixer::devices = {fake_mixer::TypicalDevice(43253, 30000)};
  MixerLevelControl levels(fake_mixer::Api());
  VoiceEngineCore engine(&levels);
  // 43253 / 257 = 168.3, so the speaker level reads 168; 30000 / 257 = 116.7, so the microphone
  // level reads 117.
  unsigned startSpeaker = engine.VE_GetSpeakerVolume();
  unsigned startMic = engine.VE_GetMicVolume();
  engine.VE_SetSpeakerVolume(10);
  engine.VE_SetMicVolume(0);
  EXPECT_EQ(fake_mixer::Microphone(0)->value, 0u);
  fake_mixer::Speakers(0)->value = 43253;  // the user put it back by hand
  // Scaling 168 back would give 43176. The raw value already stands for level 168, so it has to
  // stay at 43253.
  engine.VE_SetSpeakerVolume(startSpeaker);
  // The microphone really was moved to 0, so its level is written back: 117 * 257 = 30069, not the
  // 30000 it began with.
  engine.VE_SetMicVolume(startMic);
  EXPECT_EQ(fake_mixer::Speakers(0)->value, 43253u);
  EXPECT_EQ(fake_mixer::Microphone(0)->value, 30069u) << "nearest raw value of the level";
}

// The system's own mixers as Wine provides them: with tools/wine-run there is a playback
// and a capture mixer; a bare prefix may have none, and the levels must hold either way.
TEST(SystemMixer, LevelsReachTheSystemWhereItHasMixers) {
  VoiceEngine* engine = CreateVoiceEngine();
  ASSERT_NE(engine, nullptr);
  // A second call returns the same engine, not a new one.
  EXPECT_EQ(engine, CreateVoiceEngine());
  ASSERT_EQ(engine->VE_Init(), 0);
  engine->VE_SetMicVolume(100);
  EXPECT_EQ(engine->VE_GetMicVolume(), 100u);
  engine->VE_SetSpeakerVolume(200);
  EXPECT_EQ(engine->VE_GetSpeakerVolume(), 200u);

  // A marker value that shows whether a failed read wrote anything.
  DWORD value = 0xDEADu;
  // Without mixers the engine levels checked above still hold, but there is no system volume to
  // compare them with.
  if (mixerGetNumDevs() == 0) {
    EXPECT_FALSE(g_SpeakerMixer.GetVolume(value));
    EXPECT_EQ(value, 0xDEADu);
    return;
  }
  MixerControl speakers;
  ASSERT_TRUE(speakers.GetVolume(value)) << "mixer 0 has a speakers volume";
  ASSERT_EQ(speakers.Minimum(), 0u);
  ASSERT_EQ(speakers.Maximum(), 65535u);
  // 200 * 65535 / 255 = 51400.
  EXPECT_EQ(value, 51400u) << "the engine's speaker level 200 of 255 is the playback volume";
  ASSERT_TRUE(g_SpeakerMixer.SetVolume(43253, -1));
  ASSERT_TRUE(g_SpeakerMixer.GetVolume(value));
  EXPECT_EQ(value, 43253u);
  MixerLevelControl system;
  unsigned mic = 0;
  ASSERT_TRUE(system.GetMicLevel(mic)) << "the capture mixer has a recording line";
  EXPECT_EQ(mic, 100u) << "the engine's microphone level is the recording level";
}

// The folder comes without a trailing backslash, so its length equals the position of the last
// backslash in the program's path: for C:\app\t.exe both are 6. Joining it with the rest of that
// path must name an existing file.
TEST(AppDirectory, IsTheFolderOfThisProgram) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string program(path);
  std::string dir = GetAppDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '\\');
  EXPECT_EQ(program.rfind('\\'), dir.size());
  EXPECT_NE(GetFileAttributesA((dir + program.substr(dir.size())).c_str()),
            INVALID_FILE_ATTRIBUTES);
}
