/*
 * Runs an audio driver whose output goes to a temporary file, in the order set files, initialize,
 * use and detach, and reads the file back to see what was written.
 */
#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "audio_driver.h"

namespace {

TEST(FileDriverTest, WritesReceivedAudioAndCapturesNothing) {
  FILE *out = tmpfile();
  ASSERT_NE(out, nullptr);
  filedrv_set_files(nullptr, out);
  AudioDriver d = {};
  ASSERT_EQ(filedrv_initialize(&d), 0);
  EXPECT_EQ(d.mic_boost_get, nullptr);
  EXPECT_EQ(d.mic_boost_set, nullptr);

  short frame[3] = {1, -2, 300};
  EXPECT_EQ(d.output(&d, frame, 3), 0);
  EXPECT_EQ(d.output(&d, frame, 1), 0);
  rewind(out);
  short back[8] = {};
  // Asking for 8 samples and getting 4 shows that just the 3 + 1 samples of the two calls were
  // written. The second call appended, so back[3] is frame[0] again.
  ASSERT_EQ(fread(back, sizeof(short), 8, out), 4u);
  EXPECT_EQ(back[1], -2);
  EXPECT_EQ(back[3], 1);

  short buf[160];
  int n = 160;
  EXPECT_EQ(d.input(&d, buf, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(d.input_level_get(&d), -1.0);
  EXPECT_EQ(d.output_level_set(&d, 0.5), -1);
  int in = 9, o = 9, ring = 9;
  d.selected_devices(&d, &in, &o, &ring);
  EXPECT_EQ(in + o + ring, 0);
  EXPECT_EQ(d.start(&d), 0);

  SoundEntry e = {};
  e.samples = static_cast<short *>(malloc(16));
  e.length = 8;
  e.owned = 1;
  EXPECT_EQ(d.play_sound(&d, &e, 0), 0);  // nothing plays; the owned samples are released
  filedrv_set_files(nullptr, nullptr);
  fclose(out);
}

}  // namespace
