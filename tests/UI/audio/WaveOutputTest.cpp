#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WaveOutput.h"

namespace {

// When the fake device hands a written block back.
enum class HandBack { WhenPlayed, AtReset, Never };

// A device behind the wave-output calls: it keeps the header it was given, as a real one
// does until it sets WHDR_DONE.
struct FakeDevice {
  HandBack handBack = HandBack::WhenPlayed;
  HANDLE event = nullptr;
  WAVEHDR* held = nullptr;  // written and not yet handed back
  int unprepares = 0;
  int closes = 0;

  void GiveBack() {
    held->dwFlags |= WHDR_DONE;
    held = nullptr;
    SetEvent(event);
  }
};
FakeDevice* g_device;

MMRESULT WINAPI FakeOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX, DWORD_PTR callback, DWORD_PTR,
                         DWORD) {
  g_device->event = reinterpret_cast<HANDLE>(callback);
  *out = reinterpret_cast<HWAVEOUT>(g_device);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HWAVEOUT, LPWAVEHDR h, UINT) {
  h->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeWrite(HWAVEOUT, LPWAVEHDR h, UINT) {
  h->dwFlags &= ~WHDR_DONE;
  g_device->held = h;
  if (g_device->handBack == HandBack::WhenPlayed)
    g_device->GiveBack();
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeReset(HWAVEOUT) {
  if (g_device->held && g_device->handBack == HandBack::AtReset)
    g_device->GiveBack();
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeUnprepare(HWAVEOUT, LPWAVEHDR h, UINT) {
  if (h == g_device->held)
    return WAVERR_STILLPLAYING;
  h->dwFlags &= ~WHDR_PREPARED;
  ++g_device->unprepares;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HWAVEOUT) {
  if (g_device->held)
    return WAVERR_STILLPLAYING;
  ++g_device->closes;
  return MMSYSERR_NOERROR;
}
const WaveOutApi kFakeApi = {FakeOpen, FakePrepare, FakeWrite, FakeReset, FakeUnprepare,
                             FakeClose};

// Overwrites the stack below the caller, where a returned function's locals lay.
__attribute__((noinline)) void ScribbleStack() {
  volatile unsigned char junk[16384];
  for (size_t i = 0; i < sizeof junk; ++i)
    junk[i] = 0xCD;
}

constexpr WAVEFORMATEX kFormat = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};

}  // namespace

TEST(WaveOutput, NeverLeavesTheDeviceAHeaderOrBytesThatAreGone) {
  struct Case {
    const char* name;
    HandBack handBack;
    bool played;
  };
  const Case cases[] = {
      {"handed back when played", HandBack::WhenPlayed, true},
      {"handed back at the reset", HandBack::AtReset, false},
      {"kept after the reset", HandBack::Never, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device;
    device.handBack = c.handBack;
    g_device = &device;
    {
      WaveOutput output(kFakeApi);
      ASSERT_TRUE(output.Open(0, kFormat));
      std::vector<char> caller(160, 'x');
      EXPECT_EQ(output.PlayBlock(caller.data(), static_cast<DWORD>(caller.size())), c.played);
      std::fill(caller.begin(), caller.end(), '\0');
      ScribbleStack();
      if (device.held) {
        // What the device still holds is intact: the header and the bytes it plays.
        EXPECT_EQ(device.held->dwBufferLength, 160u);
        EXPECT_TRUE(device.held->dwFlags & WHDR_PREPARED);
        EXPECT_EQ(std::string(device.held->lpData, 160), std::string(160, 'x'));
        EXPECT_FALSE(output.PlayBlock("y", 1)) << "a second block while the first is held";
        device.GiveBack();
      }
    }
    EXPECT_EQ(device.unprepares, 1);
    EXPECT_EQ(device.closes, 1);
  }
}
