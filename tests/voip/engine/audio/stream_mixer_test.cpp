/*
 * Exercises the mixer wrapper against a fake Windows mixer, checking which sources and controls it
 * finds on the input and output sides and how levels from 0 to 1 map to raw control values. A test
 * first shapes the fake device, then calls Open, and compares what the wrapper returns with the
 * values held in the fake. The fixture keeps the open mixer in m_ and closes it at the end, where
 * unequal counts of opens and closes expose a leaked handle.
 */
#include "stream_mixer.h"

#include <gtest/gtest.h>

#include "fake_mixer.h"

namespace {

// Made-up values: they just have to differ from null, which leaves that side out.
HWAVEIN WaveIn() { return reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x101)); }
HWAVEOUT WaveOut() { return reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x201)); }

class StreamMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_mixer::reset();
    mixer_set_calls(fake_mixer::calls());
  }
  void TearDown() override {
    // m_ is null here when Open failed. The close has to come before the fake calls are removed
    // and before the counts are compared.
    mixer_close(m_);
    mixer_set_calls(nullptr);
    EXPECT_EQ(fake_mixer::opens, fake_mixer::closes) << "a mixer handle was left open";
  }
  StreamMixer *Open(bool in = true, bool out = true) {
    m_ = mixer_open_handles(in ? WaveIn() : nullptr, out ? WaveOut() : nullptr);
    return m_;
  }
  DWORD Raw(DWORD id) { return fake_mixer::control(id)->value; }

  StreamMixer *m_ = nullptr;
};

TEST_F(StreamMixerTest, OpensEachSideOnItsWaveHandle) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(fake_mixer::openFlags.size(), 2u);
  EXPECT_EQ(fake_mixer::openFlags[0], static_cast<DWORD>(MIXER_OBJECTF_HWAVEIN));
  EXPECT_EQ(fake_mixer::openFlags[1], static_cast<DWORD>(MIXER_OBJECTF_HWAVEOUT));
  EXPECT_EQ(mixer_input_source_count(m_), 3);
  EXPECT_STREQ(mixer_input_source_name(m_, 1), "Line In");
}

TEST_F(StreamMixerTest, OpenFailuresLeaveNothingOpen) {
  fake_mixer::device.failOpen = true;
  EXPECT_EQ(Open(), nullptr);
  fake_mixer::reset();
  fake_mixer::device.hasRecording = false;  // the input side has no recording line
  EXPECT_EQ(Open(), nullptr);
  // The input side was opened before its missing line was noticed, and the output side was not
  // reached. TearDown then checks that this one handle was closed again.
  EXPECT_EQ(fake_mixer::opens, 1);
}

struct SelectCase {
  const char *sourceName;
  const char *query;
  int result;
};

class SelectSourceTest : public StreamMixerTest,
                         public ::testing::WithParamInterface<SelectCase> {};

// The query must be a prefix of the source's name, not the other way round, so a source called Mic
// does not match microphone. A failed search returns 1 and leaves CD Audio, the third item,
// selected.
TEST_P(SelectSourceTest, ByCaseInsensitivePrefix) {
  fake_mixer::device.sources[0].name = GetParam().sourceName;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_select_input_source(m_, GetParam().query), GetParam().result);
  std::vector<LONG> expected = GetParam().result == 0 ? std::vector<LONG>{1, 0, 0}
                                                      : std::vector<LONG>{0, 0, 1};
  EXPECT_EQ(fake_mixer::device.muxFlags, expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SelectSourceTest,
                         ::testing::Values(SelectCase{"Microphone", "microphone", 0},
                                           SelectCase{"Microphone (USB)", "microphone", 0},
                                           SelectCase{"MICROPHONE", "Microphone", 0},
                                           SelectCase{"Mic", "microphone", 1},
                                           SelectCase{"Line In", "microphone", 1}));

TEST_F(StreamMixerTest, InputVolumeFollowsTheSelectedSource) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_current_input_source(m_), 2);
  EXPECT_FLOAT_EQ(mixer_get_input_volume(m_), 40000 / 65535.0f);  // CD Audio
  ASSERT_EQ(mixer_select_input_source(m_, "microphone"), 0);
  EXPECT_FLOAT_EQ(mixer_get_input_volume(m_), 20000 / 65535.0f);
  mixer_set_input_volume(m_, 0.5f);
  EXPECT_EQ(Raw(101), 32767u);
  EXPECT_EQ(Raw(121), 40000u);
}

struct ValueCase {
  float level;
  DWORD raw;
};

class ControlValueTest : public StreamMixerTest,
                         public ::testing::WithParamInterface<ValueCase> {};

// Out-of-range levels are clamped: 1.5 would otherwise wrap to half volume, and a negative
// level would be taken for a read.
TEST_P(ControlValueTest, LevelsScaleToTheSixteenBitRange) {
  ASSERT_NE(Open(), nullptr);
  // 1.5 x 65535 is 98302, which cut to 16 bits would be 32766. Fractions are dropped, so 0.5 gives
  // 32767 and not 32768.
  mixer_set_wave_volume(m_, GetParam().level);
  EXPECT_EQ(Raw(211), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(Levels, ControlValueTest,
                         ::testing::Values(ValueCase{0.5f, 32767}, ValueCase{1.0f, 65535},
                                           ValueCase{0.0f, 0}, ValueCase{1.5f, 65535},
                                           ValueCase{-0.2f, 0}));

TEST_F(StreamMixerTest, ReadsScaleAndFailuresReadAsZero) {
  fake_mixer::control(211)->value = 65535;
  ASSERT_NE(Open(), nullptr);
  EXPECT_FLOAT_EQ(mixer_get_wave_volume(m_), 1.0f);
  // A failed read gives 0 and so looks like a muted control, whereas a missing mixer gives -1.
  fake_mixer::control(211)->failRead = true;
  EXPECT_FLOAT_EQ(mixer_get_wave_volume(m_), 0.0f);
  mixer_set_wave_volume(m_, 0.25f);  // a control that cannot be read is not written
  EXPECT_EQ(fake_mixer::control(211)->value, 65535u);
  EXPECT_FLOAT_EQ(mixer_get_wave_volume(nullptr), -1.0f);
}

TEST_F(StreamMixerTest, OutputVolumeFallsBackToMasterWithoutWaveOutLine) {
  fake_mixer::device.hasWaveOut = false;
  ASSERT_NE(Open(), nullptr);
  // Index 0 is the master volume and 1 the wave-out volume, which is preferred when the device has
  // it.
  EXPECT_EQ(mixer_output_volume_index(m_), 0);
  EXPECT_FLOAT_EQ(mixer_get_output_volume(m_, mixer_output_volume_index(m_)), 50000 / 65535.0f);
  EXPECT_FLOAT_EQ(mixer_get_wave_volume(m_), -1.0f);
  mixer_set_output_volume(m_, 0, 0.5f);
  EXPECT_EQ(Raw(201), 32767u);
}

TEST_F(StreamMixerTest, OutputVolumeIsWaveOutWhenThereIsOne) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_output_volume_index(m_), 1);
  EXPECT_FLOAT_EQ(mixer_get_output_volume(m_, 1), 60000 / 65535.0f);
  EXPECT_FLOAT_EQ(mixer_get_output_volume(m_, 0), 50000 / 65535.0f);
}

TEST_F(StreamMixerTest, MissingControlsReadMinusOneAndIgnoreWrites) {
  fake_mixer::device.speakers.controls.clear();
  fake_mixer::device.hasWaveOut = false;
  // The output side alone is opened, and it has lost its controls. Volume reads then give -1,
  // volume writes do nothing, and selecting a source or switching the boost reports failure with a
  // nonzero result.
  ASSERT_NE(Open(false, true), nullptr);
  EXPECT_FLOAT_EQ(mixer_get_master_volume(m_), -1.0f);
  mixer_set_master_volume(m_, 0.5f);
  EXPECT_FLOAT_EQ(mixer_get_input_volume(m_), -1.0f);
  EXPECT_EQ(mixer_input_source_count(m_), 0);
  EXPECT_EQ(mixer_select_input_source(m_, "microphone"), 1);
  EXPECT_EQ(mixer_get_mic_boost(m_), -1);
  EXPECT_NE(mixer_set_mic_boost(m_, 1), 0);
}

// Without a multiplexer, sources are read line by line and "selecting" one makes its level
// the recording level.
TEST_F(StreamMixerTest, WithoutMultiplexerSourcesComeFromTheirLines) {
  // A volume control is all that is left on the recording line. Its 1000 is the input level until
  // a source is selected; from then on it is the microphone line's own 20000.
  fake_mixer::device.recording.controls = {
      fake_mixer::Control{5, MIXERCONTROL_CONTROLTYPE_VOLUME, "Recording Volume", 1000}};
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_input_source_count(m_), 3);
  EXPECT_STREQ(mixer_input_source_name(m_, 2), "CD Audio");
  EXPECT_FLOAT_EQ(mixer_get_input_volume(m_), 1000 / 65535.0f);
  EXPECT_EQ(mixer_select_input_source(m_, "microphone"), 0);
  EXPECT_FLOAT_EQ(mixer_get_input_volume(m_), 20000 / 65535.0f);
}

TEST_F(StreamMixerTest, UnreadableMultiplexerItemsFallBackToLines) {
  fake_mixer::device.failListText = true;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(m_->hasMultiplexer, 0);
  EXPECT_STREQ(mixer_input_source_name(m_, 0), "Microphone");
  // Selecting succeeds but switches no multiplexer item, since the mixer has given up on the
  // multiplexer.
  EXPECT_EQ(mixer_select_input_source(m_, "microphone"), 0);
  EXPECT_EQ(fake_mixer::device.muxFlags, (std::vector<LONG>{0, 0, 1}));  // untouched
}

TEST_F(StreamMixerTest, KeepsAtMostThirtyTwoSources) {
  fake_mixer::device.recording.controls.clear();
  // With the multiplexer gone the sources are counted line by line, and 40 lines are more than the
  // limit.
  fake_mixer::device.sources.resize(40, fake_mixer::device.sources[1]);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_input_source_count(m_), MIXER_MAX_SOURCES);
}

struct BoostCase {
  const char *name;
  DWORD type;
  int setResult;  // switching it off
  int get;        // before
};

class MicBoostTest : public StreamMixerTest, public ::testing::WithParamInterface<BoostCase> {};

TEST_P(MicBoostTest, SwitchIsAnOnOffControlNamedMicAndBoost) {
  // The control starts at 1, so a switch that is not recognised shows twice: get gives -1, and the
  // value is still 1 after the attempt to clear it. The third case lacks Mic in its name, the
  // fourth has the wrong control type.
  fake_mixer::Control *c = fake_mixer::control(102);
  c->name = GetParam().name;
  c->type = GetParam().type;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_get_mic_boost(m_), GetParam().get);
  EXPECT_EQ(mixer_set_mic_boost(m_, 0), GetParam().setResult);
  EXPECT_EQ(c->value, GetParam().setResult == 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, MicBoostTest,
    ::testing::Values(BoostCase{"Mic Boost", MIXERCONTROL_CONTROLTYPE_ONOFF, 0, 1},
                      BoostCase{"Microphone Boost (+20dB)", MIXERCONTROL_CONTROLTYPE_ONOFF, 0, 1},
                      BoostCase{"+20dB Boost", MIXERCONTROL_CONTROLTYPE_ONOFF, 1, -1},
                      BoostCase{"Mic Boost", MIXERCONTROL_CONTROLTYPE_MUTE, 1, -1}));

TEST_F(StreamMixerTest, BoostOnWritesOne) {
  // Starts at 0, so the 1 read back must come from the write.
  fake_mixer::control(102)->value = 0;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(mixer_set_mic_boost(m_, 1), 0);
  EXPECT_EQ(mixer_get_mic_boost(m_), 1);
}

}  // namespace
