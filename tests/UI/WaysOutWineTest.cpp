// The ways out of the real dialer during a call, taken from outside as a user would: the call
// is hung up at the server, the program ends by itself and keeps what it should.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "DialerSession.h"
#include "test_signal.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr char kVolumeKey[] = "Software\\CorvaneApp\\VolumeDetails";

struct WayOut {
  const char* name;
  bool (*take)(DialerSession&);
  DWORD exitCode;
};

void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

class CloseDuringCall : public ::testing::TestWithParam<WayOut> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialer_.Prepare("close-during-call")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
  }

  // Unix standard error of everything under the test since it began.
  std::string StderrSinceStart() const {
    return ReadFileText(test_signal::EnvPath("QUILLORA_WINE_STDERR")).substr(stderrStart_);
  }

  DialerSession dialer_;
  size_t stderrStart_ = ReadFileText(test_signal::EnvPath("QUILLORA_WINE_STDERR")).size();
};

TEST_P(CloseDuringCall, HangsUpStopsTheEngineAndSaves) {
  const WayOut& way = GetParam();
  dialer_.Dial("600");
  ASSERT_TRUE(dialer_.WaitText(kStatus, "Call Accepted"));
  ASSERT_TRUE(dialer_.WaitText(kCallTime, "00:01"));
  const std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());
  HWND mute = dialer_.Item(kMuteMic);
  PostButtonClick(mute);
  ASSERT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_CHECKED; }));

  ASSERT_TRUE(way.take(dialer_));
  DWORD code = 99;
  ASSERT_TRUE(dialer_.Program().WaitExit(kWait, &code)) << "the dialer did not end";
  EXPECT_EQ(code, way.exitCode);

  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
  // The engine's processing thread was stopped and joined, not cut off by the exit.
  EXPECT_EQ(StderrSinceStart().find("processing thread did not stop in time"), std::string::npos);

  // The recent number is the number alone: no account, PIN or server.
  char call0[64] = {};
  const std::string ini = dialer_.Folder() + "\\Phone.ini";
  GetPrivateProfileStringA("quillora", "Call0", "", call0, sizeof call0, ini.c_str());
  EXPECT_STREQ(call0, "600");
  EXPECT_EQ(dialer_.PhoneIniText().find(kPin), std::string::npos);

  // The levels and mute states are kept for the next run. (The levels given back to the
  // mixer cannot be read from here: Wine keeps a process's mixer levels to itself.)
  EXPECT_EQ(RegNumber(kVolumeKey, "MIC_MUTE"), 1);
  EXPECT_EQ(RegNumber(kVolumeKey, "MICVOLUME"), 0);
  EXPECT_EQ(RegNumber(kVolumeKey, "SPK_MUTE"), 0);
  EXPECT_GT(RegNumber(kVolumeKey, "SPKVOLUME"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseDuringCall,
    ::testing::Values(
        WayOut{"CloseButton",
               [](DialerSession& d) { return PostButtonClick(d.Item(kCloseApp)); },
               static_cast<DWORD>(kCloseApp)},
        WayOut{"AltF4", [](DialerSession& d) { return PressAltKey(d.Main(), VK_F4); }, 0}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return info.param.name; });

}  // namespace
