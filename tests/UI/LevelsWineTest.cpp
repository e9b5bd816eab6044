// The level sliders of the real dialer, worked with the real mouse.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "test_signal.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr char kVolumeKey[] = "Software\\CorvaneApp\\VolumeDetails";
constexpr int kMicSlider = 1117;
constexpr int kSpeakerSlider = 1118;
constexpr double kToneHz = 1000;
constexpr size_t kRate = 8000;

class Levels : public ::testing::Test {
 protected:
  void SetUp() override {
    playback_ = test_signal::EnvPath("QUILLORA_PLAYBACK_FILE");
    // A tone as the microphone: what the echo number sends back unless the dialer is muted.
    ASSERT_TRUE(test_signal::WriteRaw(test_signal::EnvPath("QUILLORA_CAPTURE_FILE"),
                                      test_signal::Tone(kToneHz, 300 * kRate, 8000)));
    ASSERT_TRUE(dialer_.Prepare("levels")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    DWORD broadband = 0;  // mu-law carries the tone unchanged both ways
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\CorvaneApp\\AudioDetails", "Connection",
                    REG_DWORD, &broadband, sizeof broadband);
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
  }

  static RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
  }

  static bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  static bool Differ(const Image& a, const Image& b) {
    return !a.Empty() && !b.Empty() && a.pixels != b.pixels;
  }

  DialerSession dialer_;
  std::string playback_;
};

struct SliderCase {
  const char* name;
  int id;
  const char* savedAs;
  long valueAt45;  // the thumb's left edge at 42: trunc(42 * maximum / 60)
};

void PrintTo(const SliderCase& c, std::ostream* out) {
  *out << c.name;
}

class SliderDrag : public Levels, public ::testing::WithParamInterface<SliderCase> {};

// A press on the slider takes the thumb, which follows the mouse: the level with it, the
// window stays where it was.
TEST_P(SliderDrag, MovesTheThumbAndTheLevelNotTheWindow) {
  const SliderCase& c = GetParam();
  HWND main = dialer_.Main();
  HWND slider = dialer_.Item(c.id);
  ASSERT_NE(slider, nullptr);
  RECT sliderRect = WindowRect(slider);
  ASSERT_EQ(sliderRect.right - sliderRect.left, 63);  // the track bitmap's width
  const int y = (sliderRect.bottom - sliderRect.top) / 2;

  ParkCursor();
  const RECT before = WindowRect(main);
  {
    DesktopLock lock;
    Image start = CaptureClient(slider);
    ASSERT_TRUE(MouseDown(slider, {10, y}));
    ASSERT_TRUE(MouseMove(slider, {30, y}));
    ASSERT_TRUE(MouseMove(slider, {45, y}));
    ASSERT_TRUE(MouseUp(slider, {45, y}));
    ParkCursor();
    Image moved = WaitCapture(slider, true, [&](const Image& i) { return Differ(start, i); });
    SaveScreenshot(CaptureWindow(main), "Levels", std::string("drag-") + c.name);
    EXPECT_TRUE(SameRect(WindowRect(main), before)) << "the window moved";
    EXPECT_TRUE(Differ(start, moved)) << "the thumb did not move";
  }
  ASSERT_TRUE(dialer_.CloseByButton());
  EXPECT_EQ(RegNumber(kVolumeKey, c.savedAs), c.valueAt45);
}

INSTANTIATE_TEST_SUITE_P(Sliders, SliderDrag,
                         ::testing::Values(SliderCase{"Microphone", kMicSlider, "MICVOLUME", 178},
                                           SliderCase{"Speaker", kSpeakerSlider, "SPKVOLUME", 45871}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) {
                           return info.param.name;
                         });

}  // namespace
