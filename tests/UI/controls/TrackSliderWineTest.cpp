/*
 * Drives a TrackSlider window with sent messages and checks three things together: where the thumb
 * stands, the level kept in a global, and the level passed on to the mixer or voice engine. The
 * fixture opens the slider in a test dialog, over a fake mixer and an engine that records. A test
 * first calls Speaker or Microphone to choose the callback and range, then moves the slider. The
 * globals outlive a test, so the fixture sets them again before each one.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "AppState.h"
#include "Canvas.h"
#include "ControlHost.h"
#include "FakeMixer.h"
#include "MixerControl.h"
#include "SliderLevels.h"
#include "TrackSlider.h"
#include "VoiceEngine.h"
#include "resource.h"

namespace {
constexpr int kSlider = 1118;

// Keeps the microphone levels it is given; nothing else is asked of it here.
class LevelEngine : public VoiceEngine {
public:
  // One entry per VE_SetMicVolume call, so a test can tell one call from several, and no call from
  // a level of 0.
  std::vector<unsigned> micLevels;
  int VE_Init() override { return 0; }
  void VE_SetNetworkStatus(int) override {}
  int VE_CreateChannel() override { return 0; }
  int VE_GetCodec(int16_t, VoiceCodecRecord&) override { return -1; }
  int VE_GetNofCodecs() override { return 0; }
  int VE_SetSendCodec(int, const VoiceCodecRecord&) override { return 0; }
  void VE_StartPlayout(int) override {}
  void VE_StartSend(int) override {}
  void VE_StopPlayout(int) override {}
  void VE_StopSend(int) override {}
  void VE_SetSpeakerVolume(unsigned) override {}
  unsigned VE_GetSpeakerVolume() override { return 0; }
  void VE_SetMicVolume(unsigned level) override { micLevels.push_back(level); }
  unsigned VE_GetMicVolume() override { return 0; }
  void VE_SetAGCStatus(int) override {}
};

class TrackSliderTest : public testing::Test {
protected:
  TrackSliderTest() {
    fake_mixer::Reset();
    fake_mixer::devices = {fake_mixer::TypicalDevice(1000, 0)};
    mixer = std::make_unique<MixerControl>(fake_mixer::Api());
    slider = std::make_unique<TrackSlider>();
    g_pVoiceEngine = &engine;
    g_bSpeakerMuted = g_bMicMuted = false;
    // -1 lies outside both sliders' ranges, so a test cannot pass on a level that was never
    // stored.
    g_nSpeakerVolume = g_nMicLevel = -1;
    // Dialog units scale with the font, so this size is not in pixels. The callback sets the pixel
    // size that the expected thumb positions rest on.
    dialogTemplate.Add("STATIC", "", kSlider, WS_VISIBLE, 4, 4, 33, 4);
    host = std::make_unique<ControlHost>(dialogTemplate, true, [this](ControlHost& h) {
      HWND item = h.Item(kSlider);
      // The width of the track bitmap, as the main window's template gives it.
      SetWindowPos(item, nullptr, 0, 0, BitmapSize(IDB_SLIDER_TRACK).cx,
                   BitmapSize(IDB_SLIDER_TRACK).cy, SWP_NOMOVE | SWP_NOZORDER);
      EXPECT_TRUE(slider->SubclassWindow(item));
      slider->SetBitmaps(IDB_SLIDER_TRACK, IDB_SLIDER_THUMB);
    });
    // A constructor cannot use the ASSERT macros, so a failed opening is recorded and the test
    // body still runs.
    EXPECT_NE(host->Open(), nullptr);
  }
  ~TrackSliderTest() override {
    // The window goes first, while the slider that subclasses it and the mixer and engine behind
    // its callback still exist.
    host.reset();
    g_pVoiceEngine = nullptr;
    g_bSpeakerMuted = g_bMicMuted = false;
  }

  // Wired to the levels as the main window wires its two sliders.
  void Speaker() {
    slider->SetOnLevel([this](int value, bool apply) { ApplySpeakerLevel(*mixer, value, apply); });
    slider->SetRange(0, 65530);
  }
  void Microphone() {
    slider->SetOnLevel([](int value, bool apply) { ApplyMicLevel(g_pVoiceEngine, value, apply); });
    slider->SetRange(0, 255);
  }
  void Mouse(UINT msg, int x) {
    // A move carries MK_LBUTTON even when no press came before it, so that flag alone must not
    // start a drag. SendMessageA returns once the message is handled, so results can be checked at
    // once.
    SendMessageA(slider->hwnd(), msg, msg == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, 1));
  }
  DWORD MixerVolume() const { return fake_mixer::Speakers(0)->value; }

  LevelEngine engine;
  std::unique_ptr<MixerControl> mixer;
  std::unique_ptr<TrackSlider> slider;
  TestDialogTemplate dialogTemplate{WS_POPUP | WS_CAPTION, 80, 30, "slider"};
  std::unique_ptr<ControlHost> host;
};
}  // namespace

TEST_F(TrackSliderTest, SizesComeFromTheBitmaps) {
  // The numbers in the other tests rest on these widths: the rightmost thumb position is 63 - 6 -
  // 1 = 56.
  ASSERT_EQ(BitmapSize(IDB_SLIDER_TRACK).cx, 63);
  ASSERT_EQ(BitmapSize(IDB_SLIDER_THUMB).cx, 6);
  Microphone();
  slider->SetPos(255, false);
  EXPECT_EQ(slider->GetThumbPos(), 63 - 6 - 1);
}

TEST_F(TrackSliderTest, SavedLevelsAreAppliedAndKeptExactly) {
  Speaker();
  slider->SetPos(7645, true);
  // The thumb ends up at 2, which in a drag means level 0, so the level has to be kept apart from
  // the thumb position.
  EXPECT_EQ(g_nSpeakerVolume, 7645) << "a low level is not snapped to 0";
  EXPECT_EQ(MixerVolume(), 7645u);
  EXPECT_EQ(slider->GetThumbPos(), 2);

  Microphone();
  slider->SetPos(169, true);
  // Worked back from thumb 36 the level would be trunc(36 * 255 / 60) = 153, not 169.
  EXPECT_EQ(g_nMicLevel, 169);
  EXPECT_EQ(engine.micLevels, std::vector<unsigned>{169});
  EXPECT_EQ(slider->GetThumbPos(), 36);
}

TEST_F(TrackSliderTest, LevelChangedOutsideIsShownAndKeptButNotApplied) {
  Microphone();
  EXPECT_EQ(SendMessageA(slider->hwnd(), WM_SET_SLIDER_POS, 169, 0), 0);
  EXPECT_EQ(slider->GetThumbPos(), 36);
  EXPECT_EQ(slider->GetValue(), 169);
  EXPECT_EQ(g_nMicLevel, 169);
  EXPECT_TRUE(engine.micLevels.empty());

  Speaker();
  SendMessageA(slider->hwnd(), WM_SET_SLIDER_POS, 20000, 0);
  EXPECT_EQ(g_nSpeakerVolume, 20000);
  EXPECT_EQ(MixerVolume(), 1000u) << "the mixer is left as it is";
}

TEST_F(TrackSliderTest, MutedSpeakerKeepsTheLevelButLeavesTheMixer) {
  Speaker();
  g_bSpeakerMuted = true;
  // The press alone moves the thumb, centring it under the pointer: 30 - 6 / 2 = 27.
  Mouse(WM_LBUTTONDOWN, 30);
  Mouse(WM_LBUTTONUP, 30);
  EXPECT_EQ(g_nSpeakerVolume, 29488);  // thumb at 27: trunc(27 * 65530 / 60)
  EXPECT_EQ(MixerVolume(), 1000u);

  g_bSpeakerMuted = false;
  Mouse(WM_LBUTTONDOWN, 40);
  Mouse(WM_LBUTTONUP, 40);
  EXPECT_EQ(MixerVolume(), static_cast<DWORD>(g_nSpeakerVolume));
  EXPECT_EQ(g_nSpeakerVolume, 40410);  // thumb at 37
}

TEST_F(TrackSliderTest, DraggingSnapsAtTheEndsAndStopsShortOfTheRightEdge) {
  Microphone();
  Mouse(WM_MOUSEMOVE, 30);
  EXPECT_TRUE(engine.micLevels.empty()) << "moving without a press does nothing";

  struct Step {
    UINT msg;
    int x;
    int thumb, value;
  };
  // Each step starts from where the last one left the thumb, so the order matters. Between the
  // ends the thumb is x - 3 and the level trunc(thumb * 255 / 60): x 30 gives 27 and 114. At the
  // ends both snap: x 57 gives thumb 56 instead of 54, and level 255 instead of 238; thumb 2 gives
  // 0 instead of 8.
  const Step steps[] = {
      {WM_LBUTTONDOWN, 30, 27, 114}, {WM_MOUSEMOVE, 5, 2, 0},     {WM_MOUSEMOVE, 2, 2, 0},
      {WM_MOUSEMOVE, 57, 56, 255},   {WM_MOUSEMOVE, 60, 56, 255}, {WM_MOUSEMOVE, 40, 37, 157},
      {WM_MOUSEMOVE, 62, 37, 157},   // past W - Tw a drag does not move the thumb
      {WM_LBUTTONUP, 62, 37, 157},   {WM_LBUTTONDOWN, 62, 56, 255},  // a click there does
  };
  for (const Step& s : steps) {
    Mouse(s.msg, s.x);
    EXPECT_EQ(slider->GetThumbPos(), s.thumb) << s.msg << " at " << s.x;
    EXPECT_EQ(g_nMicLevel, s.value) << s.msg << " at " << s.x;
  }
  // The table ends with a press, so the capture is held until this release.
  Mouse(WM_LBUTTONUP, 62);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackSliderTest, ThumbIsDrawnWhereItStands) {
  Microphone();
  slider->SetPos(169, false);
  const SIZE track = BitmapSize(IDB_SLIDER_TRACK);
  Canvas drawn(track.cx, track.cy), expected(track.cx, track.cy);
  // The slider paints into the device context passed in wParam, so its picture can be compared
  // without reading the screen.
  SendMessageA(slider->hwnd(), WM_PAINT, reinterpret_cast<WPARAM>(drawn.dc()), 0);
  HBITMAP bitmaps[2] = {LoadTestBitmap(IDB_SLIDER_TRACK), LoadTestBitmap(IDB_SLIDER_THUMB)};
  expected.Draw(bitmaps[0], 0);
  expected.Draw(bitmaps[1], 36);
  for (HBITMAP b : bitmaps) DeleteObject(b);
  // Counting gives one failure with the number of wrong pixels instead of one failure per pixel.
  int different = 0;
  for (int y = 0; y < track.cy; ++y)
    for (int x = 0; x < track.cx; ++x) different += drawn.At(x, y) != expected.At(x, y);
  EXPECT_EQ(different, 0);
}
