// The tuning wizard of the real dialer, driven from outside at the dialer's first start: its
// pages, the test sound and a recorded voice as they reach the test sound device's files,
// the speaker slider's effect, and what Cancel leaves behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "test_signal.h"
#include "ui_driver.h"

namespace {

using namespace ui_driver;

constexpr char kSuite[] = "TuningWizard";
constexpr char kVolumes[] = "Software\\CorvaneApp\\VolumeDetails";
// Wine names a sound device "Out: " and its ALSA name: the test device taking any format.
constexpr char kWideDevice[] = "Out: quillora_any_format";
constexpr int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025;
constexpr int kOutput = 1123, kTest = 1001, kSpeakerVolume = 1124;
constexpr int kInput = 1000, kMicVolume = 1019, kRecord = 1125, kPlay = 1126;
constexpr size_t kRate = 8000;
// The test sound: 80764 bytes at 88200 a second, 7325 samples here.
constexpr size_t kDingSamples = 80764 * kRate / 88200;
constexpr double kToneHz = 1000;
constexpr double kToneRms = 8000 / 1.41421356;  // of the capture file's tone

void SetString(HKEY root, const char* path, const char* name, const char* text) {
  RegSetKeyValueA(root, path, name, REG_SZ, text, static_cast<DWORD>(strlen(text) + 1));
}

long ThreadCount(DWORD pid) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE)
    return -1;
  long n = 0;
  THREADENTRY32 e = {};
  e.dwSize = sizeof e;
  for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
    n += e.th32OwnerProcessID == pid;
  CloseHandle(snap);
  return n;
}

// The process's kernel handles, from the system's handle table (Wine answers the process's
// own count with 0).
long HandleCount(DWORD pid) {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  struct Entry {
    ULONG ownerPid;
    BYTE type, flags;
    USHORT handle;
    void* object;
    ULONG access;
  };
  constexpr ULONG kSystemHandleInformation = 16;
  std::vector<BYTE> buffer(1 << 20);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(),
                         static_cast<ULONG>(buffer.size()), &needed)) ==
         static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0)
    return -1;
  const ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
  const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(void*));
  long n = 0;
  for (ULONG i = 0; i < count; ++i)
    n += entries[i].ownerPid == pid;
  return n;
}

// The starts of the plays of a sound in the playback file: 10-ms windows that rise from
// near silence to a good part of the loudest window.
struct Plays {
  std::vector<size_t> starts;  // samples
  double peak = 0;             // largest sample
  size_t samples = 0;
  std::string Describe() const {
    std::string text = std::to_string(samples) + " samples, plays at";
    for (size_t at : starts)
      text += " " + std::to_string(at);
    return text;
  }
};

Plays FindPlays(const std::vector<int16_t>& s) {
  constexpr size_t kWindow = kRate / 100;
  std::vector<double> rms;
  for (size_t i = 0; i + kWindow <= s.size(); i += kWindow)
    rms.push_back(test_signal::Rms(&s[i], kWindow));
  Plays p;
  p.samples = s.size();
  const double loudest = rms.empty() ? 0 : *std::max_element(rms.begin(), rms.end());
  for (int16_t v : s)
    p.peak = std::max(p.peak, std::fabs(double(v)));
  if (loudest < 50)
    return p;
  // A start may fall inside a window: the quiet one is then two windows back. A play's own
  // first windows are not a second start.
  constexpr size_t kRefractory = 25;
  for (size_t i = 0; i < rms.size(); ++i) {
    const double before = std::min(i > 0 ? rms[i - 1] : 0, i > 1 ? rms[i - 2] : 0);
    const bool fresh = p.starts.empty() || i * kWindow >= p.starts.back() + kRefractory * kWindow;
    if (rms[i] > 0.3 * loudest && before < 0.1 * loudest && fresh)
      p.starts.push_back(i * kWindow);
  }
  return p;
}

class TuningWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    playback_ = test_signal::EnvPath("QUILLORA_PLAYBACK_FILE");
    capture_ = test_signal::EnvPath("QUILLORA_CAPTURE_FILE");
    captureCopy_ = test_signal::EnvPath("QUILLORA_CAPTURE_COPY_FILE");
    // A tone as the microphone, there before the dialer lists its devices.
    ASSERT_TRUE(test_signal::WriteRaw(capture_, test_signal::Tone(kToneHz, 120 * kRate, 8000)));
    folder_ = dialer_session::DialerFolder("wizard");
    exe_ = folder_ + "\\quilloraMain.exe";
    ASSERT_TRUE(dialer_session::CopyDialer(exe_));
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvaneApp");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Sound Mapper",
                       "Playback");
  }

  void TearDown() override {
    if (program_)
      program_->End();
  }

  // Starts the dialer with "Run" = "0" and waits for the wizard; none when it did not come.
  HWND StartFirstRun() {
    SetString(HKEY_CURRENT_USER, "Software\\CorvaneApp", "Run", "0");
    return Start() ? WaitWizard() : nullptr;
  }

  bool Start() {
    program_ = std::make_unique<Program>();
    StartOptions options;
    options.workDir = folder_;
    return program_->Start(exe_, options);
  }

  HWND WaitWizard() {
    HWND sheet = nullptr;
    WaitUntil([&] {
      for (HWND w : TopWindows(program_->Id()))
        if (FindControl(w, kNext))
          sheet = w;
      return sheet != nullptr || !program_->Running();
    });
    return sheet;
  }

  HWND SignInWindow() const { return dialer_session::FindSignInWindow(program_->Id()); }

  // A click whose handler has run when it returns: a sent message is taken only after it.
  [[nodiscard]] static bool ClickAndSettle(HWND button) {
    if (!Click(button)) {
      ADD_FAILURE() << "click on item " << GetDlgCtrlID(button) << " not taken: " << InputFault();
      return false;
    }
    if (!Send(button, WM_NULL)) {
      ADD_FAILURE() << "the wizard did not answer";
      return false;
    }
    return true;
  }

  // To the page holding control `id`, by the Next button; none when it did not show.
  HWND NextTo(HWND sheet, int id) {
    if (!Click(FindControl(sheet, kNext)))
      return nullptr;
    HWND control = nullptr;
    WaitUntil([&] { return (control = FindControl(sheet, id)) && Visible(control); });
    return control;
  }

  void Screenshot(HWND sheet, const std::string& name) {
    // The page shows once its buttons are set (they come by a posted message).
    SaveScreenshot(CaptureWindow(sheet), kSuite, name);
  }

  std::vector<int16_t> Playback() const { return test_signal::ReadRaw(playback_); }

  // Records at least `samples` from the capture file on the microphone page, plays the
  // recording back; *played: what reached the playback file, *captured: what the device
  // had read when Stop was pressed. Its faults are fatal: call it under ASSERT_NO_FATAL_FAILURE.
  void RecordAndPlay(HWND sheet, size_t samples, size_t* captured,
                     std::vector<int16_t>* played) {
    HWND record = FindControl(sheet, kRecord);
    HWND play = FindControl(sheet, kPlay);
    DeleteFileA(captureCopy_.c_str());
    ASSERT_TRUE(ClickAndSettle(record));
    // The sound system may take sent messages while it opens or resets a device, so the
    // page's state is waited for.
    EXPECT_TRUE(WaitUntil([&] { return Text(record) == "&Stop"; }));
    EXPECT_FALSE(Enabled(play));
    EXPECT_TRUE(WaitUntil([&] { return !Enabled(FindControl(sheet, kBack)) &&
                                       !Enabled(FindControl(sheet, kNext)); }))
        << "Cancel is the only way off the page while recording";
    EXPECT_TRUE(WaitUntil([&] { return test_signal::ReadRaw(captureCopy_).size() >= samples; }));
    ASSERT_TRUE(ClickAndSettle(record));
    EXPECT_TRUE(WaitUntil([&] { return Text(record) == "&Record" && Enabled(play); }));
    *captured = test_signal::ReadRaw(captureCopy_).size();
    DeleteFileA(playback_.c_str());
    ASSERT_TRUE(ClickAndSettle(play));
    EXPECT_TRUE(WaitUntil([&] { return Enabled(play) && Enabled(record); }));
    *played = Playback();
  }

  std::unique_ptr<Program> program_;
  std::string folder_, exe_, playback_, capture_, captureCopy_;
};

TEST_F(TuningWizard, RunsAtTheFirstStartOnlyBeforeTheSignInWindow) {
  // As saved by a dialer that closed with the microphone muted.
  const DWORD zero = 0, one = 1;
  RegSetKeyValueA(HKEY_CURRENT_USER, kVolumes, "MICVOLUME", REG_DWORD, &zero, sizeof zero);
  RegSetKeyValueA(HKEY_CURRENT_USER, kVolumes, "MIC_MUTE", REG_DWORD, &one, sizeof one);
  HWND sheet = StartFirstRun();
  ASSERT_NE(sheet, nullptr) << "no wizard at the first start";
  EXPECT_EQ(SignInWindow(), nullptr) << "the sign-in window comes after the wizard";
  EXPECT_EQ(dialer_session::RegText("Software\\CorvaneApp", "Run"), "1");
  EXPECT_EQ(Text(sheet), "Audio Settings");
  EXPECT_TRUE(GetWindowLongPtrA(sheet, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) << "the \"?\" button";
  EXPECT_TRUE(WaitUntil([&] { return Enabled(FindControl(sheet, kNext)) &&
                                     !Enabled(FindControl(sheet, kBack)); }));
  Screenshot(sheet, "1-intro");

  // The default device takes only 8000 Hz mono: the test sound cannot open it, and the
  // controls stay as they were.
  HWND test = NextTo(sheet, kTest);
  ASSERT_NE(test, nullptr);
  HWND output = FindControl(sheet, kOutput);
  EXPECT_EQ(Text(output), "Out: default") << "with no default device stored, the first";
  Screenshot(sheet, "2-speaker");
  const long threads = ThreadCount(program_->Id());
  DeleteFileA(playback_.c_str());
  ASSERT_TRUE(ClickAndSettle(test));
  EXPECT_TRUE(WaitUntil([&] {
    return Enabled(test) && Enabled(output) && ThreadCount(program_->Id()) <= threads;
  }));
  const Plays nothing = FindPlays(Playback());
  EXPECT_TRUE(nothing.starts.empty());
  EXPECT_EQ(nothing.peak, 0);

  ASSERT_NE(NextTo(sheet, kRecord), nullptr);
  EXPECT_FALSE(Enabled(FindControl(sheet, kPlay))) << "nothing recorded yet";
  Screenshot(sheet, "3-microphone");
  // The microphone was muted when the dialer last closed: the slider moves, the level stays.
  HWND micVolume = FindControl(sheet, kMicVolume);
  EXPECT_EQ(Send(micVolume, TBM_GETPOS), 0);
  ASSERT_TRUE(PressKey(micVolume, VK_END));
  EXPECT_EQ(Send(micVolume, TBM_GETPOS), 255);
  size_t captured = 0;
  std::vector<int16_t> muted;
  ASSERT_NO_FATAL_FAILURE(RecordAndPlay(sheet, kRate, &captured, &muted));
  EXPECT_GE(muted.size(), captured - kRate / 10) << "the recording played";
  EXPECT_LT(test_signal::Rms(muted.data(), muted.size()), 0.01 * kToneRms) << "muted";
  ASSERT_TRUE(Click(FindControl(sheet, kNext)));
  HWND finish = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (finish = FindControl(sheet, kFinish)) && Visible(finish) &&
                                     Enabled(finish); }));
  Screenshot(sheet, "4-finish");
  ASSERT_TRUE(Click(finish));
  EXPECT_TRUE(WaitUntil([&] { return SignInWindow() != nullptr; }));
  ASSERT_TRUE(program_->End());

  // Later starts go straight to the sign-in window.
  ASSERT_TRUE(Start());
  HWND signIn = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (signIn = SignInWindow()) != nullptr; }));
  for (HWND w : TopWindows(program_->Id()))
    EXPECT_EQ(FindControl(w, kNext), nullptr) << "a wizard at a later start";
  EXPECT_EQ(dialer_session::RegText("Software\\CorvaneApp", "Run"), "1");
}

TEST_F(TuningWizard, PlaysTheTestSoundAndTheRecordedVoiceAndCancelLeavesNothing) {
  // The stored default device, in other letters, is preselected.
  SetString(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Sound Mapper", "Playback",
            "OUT: QUILLORA_ANY_FORMAT");
  HWND sheet = StartFirstRun();
  ASSERT_NE(sheet, nullptr);
  HWND test = NextTo(sheet, kTest);
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Text(FindControl(sheet, kOutput)), kWideDevice);
  HWND slider = FindControl(sheet, kSpeakerVolume);

  // A low speaker volume; leaving the page (Back) ends the sound after the play in progress.
  ASSERT_TRUE(PressKey(slider, VK_HOME));
  ASSERT_TRUE(PressKey(slider, VK_NEXT));
  ASSERT_TRUE(PressKey(slider, VK_NEXT));
  const std::optional<LRESULT> read = Send(slider, TBM_GETPOS);
  ASSERT_TRUE(read) << "the speaker slider did not answer";
  const LRESULT position = *read;
  ASSERT_GT(position, 0);
  ASSERT_LT(position, 200);
  const long threads = ThreadCount(program_->Id());
  DeleteFileA(playback_.c_str());
  ASSERT_TRUE(ClickAndSettle(test));
  EXPECT_FALSE(Enabled(test)) << "Test is disabled while the sound plays";
  EXPECT_FALSE(Enabled(FindControl(sheet, kOutput)));
  ASSERT_TRUE(WaitUntil([&] { return FindPlays(Playback()).starts.size() >= 1; }));
  ASSERT_TRUE(Click(FindControl(sheet, kBack)));
  EXPECT_TRUE(WaitUntil([&] { return ThreadCount(program_->Id()) <= threads; }));
  const Plays fewer = FindPlays(Playback());
  EXPECT_GE(fewer.starts.size(), 1u);
  EXPECT_LT(fewer.starts.size(), 5u);

  // Back on the page, the slider shows the device's volume; at full volume five plays,
  // each whole.
  ASSERT_EQ(NextTo(sheet, kTest), test);
  EXPECT_EQ(Send(slider, TBM_GETPOS), position);
  ASSERT_TRUE(PressKey(slider, VK_END));
  EXPECT_EQ(Send(slider, TBM_GETPOS), 255);
  DeleteFileA(playback_.c_str());
  ASSERT_TRUE(ClickAndSettle(test));
  ASSERT_TRUE(WaitUntil([&] { return Enabled(test) && Enabled(FindControl(sheet, kOutput)); }));
  EXPECT_TRUE(WaitUntil([&] { return ThreadCount(program_->Id()) <= threads; }));
  const std::vector<int16_t> loud = Playback();
  const Plays five = FindPlays(loud);
  ASSERT_EQ(five.starts.size(), 5u) << five.Describe();
  for (size_t i = 1; i < five.starts.size(); ++i)
    EXPECT_GE(five.starts[i] - five.starts[i - 1], kDingSamples * 95 / 100) << "play " << i;
  EXPECT_GE(loud.size() - five.starts[4], kDingSamples * 95 / 100) << "the last play whole";
  EXPECT_GT(five.peak, 8000);
  EXPECT_NEAR(fewer.peak / five.peak, double(position) * 257 / 65535, 0.08)
      << "the speaker slider sets the playback volume";
  HWND record = NextTo(sheet, kRecord);
  ASSERT_NE(record, nullptr);

  // A voice recorded from the capture file plays back whole on the default device; the
  // microphone slider sets the recording level.
  HWND micVolume = FindControl(sheet, kMicVolume);
  ASSERT_TRUE(PressKey(micVolume, VK_END));
  EXPECT_EQ(Send(micVolume, TBM_GETPOS), 255);
  size_t captured = 0;
  std::vector<int16_t> voice;
  ASSERT_NO_FATAL_FAILURE(RecordAndPlay(sheet, 2 * kRate + kRate / 2, &captured, &voice));
  size_t first = 0;
  while (first < voice.size() && std::abs(voice[first]) < 1000)
    ++first;
  size_t last = voice.size();
  while (last > first && std::abs(voice[last - 1]) < 1000)
    --last;
  EXPECT_GE(last - first, 2 * kRate + kRate / 2 - kRate / 10) << "the recording played whole";
  EXPECT_LE(last - first, captured + kRate / 10);
  ASSERT_GT(last - first, kRate / 5);
  EXPECT_GT(test_signal::WeakestToneShare(&voice[first + 80], last - first - 160, kToneHz), 0.8);
  // The playback volume may be the device's own (as set at the dialer's start) or the one
  // just set to full: between them, well above a quiet microphone.
  EXPECT_GT(test_signal::Rms(&voice[first + 80], last - first - 160), 0.5 * kToneRms);

  ASSERT_TRUE(PressKey(micVolume, VK_HOME));
  ASSERT_NO_FATAL_FAILURE(RecordAndPlay(sheet, kRate, &captured, &voice));
  EXPECT_GE(voice.size(), captured - kRate / 10) << "the quiet recording played too";
  EXPECT_LT(test_signal::Rms(voice.data(), voice.size()), 0.01 * kToneRms);

  // Cancel while recording: no thread, block or handle stays behind.
  const long threadsBefore = ThreadCount(program_->Id());
  const long handlesBefore = HandleCount(program_->Id());
  ASSERT_GT(handlesBefore, 0);
  DeleteFileA(captureCopy_.c_str());
  ASSERT_TRUE(ClickAndSettle(record));
  ASSERT_TRUE(WaitUntil([&] { return test_signal::ReadRaw(captureCopy_).size() >= kRate / 2; }));
  EXPECT_GT(ThreadCount(program_->Id()), threadsBefore) << "recording runs a worker";
  ASSERT_TRUE(Click(FindControl(sheet, IDCANCEL)));
  ASSERT_TRUE(WaitUntil([&] { return SignInWindow() != nullptr; }));
  EXPECT_TRUE(WaitUntil([&] {
    return ThreadCount(program_->Id()) <= threadsBefore &&
           HandleCount(program_->Id()) <= handlesBefore;
  })) << ThreadCount(program_->Id()) << " threads (" << threadsBefore << " before), "
      << HandleCount(program_->Id()) << " handles (" << handlesBefore << " before)";
}

TEST_F(TuningWizard, CancelWhileTheTestSoundPlaysLeavesNothing) {
  SetString(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Sound Mapper", "Playback",
            kWideDevice);
  HWND sheet = StartFirstRun();
  ASSERT_NE(sheet, nullptr);
  HWND test = NextTo(sheet, kTest);
  ASSERT_NE(test, nullptr);
  // A first, whole test sound, so that the sound system's own threads exist already.
  ASSERT_TRUE(ClickAndSettle(test));
  ASSERT_TRUE(WaitUntil([&] { return Enabled(test); }));
  const long threads = ThreadCount(program_->Id());
  const long handles = HandleCount(program_->Id());
  ASSERT_GT(handles, 0);

  DeleteFileA(playback_.c_str());
  ASSERT_TRUE(ClickAndSettle(test));
  ASSERT_TRUE(WaitUntil([&] { return FindPlays(Playback()).starts.size() >= 1; }));
  ASSERT_TRUE(Click(FindControl(sheet, IDCANCEL)));
  ASSERT_TRUE(WaitUntil([&] { return SignInWindow() != nullptr; }));
  EXPECT_TRUE(WaitUntil([&] {
    return ThreadCount(program_->Id()) <= threads && HandleCount(program_->Id()) <= handles;
  })) << ThreadCount(program_->Id()) << " threads (" << threads << " before), "
      << HandleCount(program_->Id()) << " handles (" << handles << " before)";
  EXPECT_LT(FindPlays(Playback()).starts.size(), 5u) << "the sound ends with the wizard";
}

}  // namespace
