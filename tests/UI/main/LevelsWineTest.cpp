// The level sliders and the microphone mute of the real dialer, worked with the real mouse.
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

  ASSERT_TRUE(ParkCursor());
  const RECT before = WindowRect(main);
  {
    DesktopLock lock;
    Image start = CaptureClient(slider);
    ASSERT_TRUE(MouseDown(slider, {10, y}));
    ASSERT_TRUE(MouseMove(slider, {30, y}));
    ASSERT_TRUE(MouseMove(slider, {45, y}));
    ASSERT_TRUE(MouseUp(slider, {45, y}));
    ASSERT_TRUE(ParkCursor());
    Image moved;
    EXPECT_TRUE(WaitCapture(slider, true, [&](const Image& i) { return Differ(start, i); }, moved))
        << "the thumb did not move";
    SaveScreenshot(CaptureWindow(main), "Levels", std::string("drag-") + c.name);
    EXPECT_TRUE(SameRect(WindowRect(main), before)) << "the window moved";
    EXPECT_TRUE(Differ(start, moved)) << "the thumb did not move";
  }
  ASSERT_TRUE(dialer_.CloseByButton());
  EXPECT_EQ(RegNumber(kVolumeKey, c.savedAs), c.valueAt45);
}

INSTANTIATE_TEST_SUITE_P(Sliders, SliderDrag,
                         ::testing::Values(SliderCase{"Microphone", IDC_MIC_SLIDER, "MICVOLUME", 178},
                                           SliderCase{"Speaker", IDC_SPEAKER_SLIDER, "SPKVOLUME", 45871}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) {
                           return info.param.name;
                         });

// Muted while idle, the microphone stays muted however the activation changes, and a call to
// the echo number brings back silence.
TEST_F(Levels, MuteHoldsAcrossActivationChanges) {
  HWND main = dialer_.Main();
  HWND mute = dialer_.Item(IDC_MUTE_MIC);
  ASSERT_TRUE(Click(mute));
  ASSERT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_CHECKED; }));

  // Another program's window takes the activation, then the dialer, twice.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE | WS_BORDER, 10, 10,
                               120, 60, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(BringToFront(other));
    ASSERT_TRUE(BringToFront(main));
    Text(main);  // the activation has been handled
    EXPECT_EQ(CheckState(mute), BST_CHECKED) << "unmuted by activation round " << round;
  }
  DestroyWindow(other);

  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  const size_t answeredAt = test_signal::ReadRaw(playback_).size();
  const std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());
  // Judged once the server has had three seconds of voice frames from the dialer and the
  // speaker has played two seconds of the echo.
  ASSERT_TRUE(WaitUntil([&] {
    return std::atol(StatusField(CallStatus(id), "rx_voice").c_str()) >= 150 &&
           test_signal::ReadRaw(playback_).size() >= answeredAt + 2 * kRate;
  })) << CallStatus(id);
  std::vector<int16_t> heard = test_signal::ReadRaw(playback_);
  double loudest = 0;
  for (size_t at = answeredAt + kRate / 2; at + kRate / 2 <= heard.size(); at += kRate / 2)
    loudest = std::max(loudest, test_signal::Rms(heard.data() + at, kRate / 2));
  EXPECT_LT(loudest, 50) << "muted, yet the echo carried sound";
  EXPECT_EQ(CheckState(mute), BST_CHECKED);

  ASSERT_TRUE(PostButtonClick(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());
  ASSERT_TRUE(dialer_.CloseByButton());
}

}  // namespace
