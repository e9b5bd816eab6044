#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <vector>

// The wave-output calls WaveOutput makes; tests put a device of their own behind them.
struct WaveOutApi {
  MMRESULT(WINAPI* open)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
  MMRESULT(WINAPI* prepare)(HWAVEOUT, LPWAVEHDR, UINT);
  MMRESULT(WINAPI* write)(HWAVEOUT, LPWAVEHDR, UINT);
  MMRESULT(WINAPI* reset)(HWAVEOUT);
  MMRESULT(WINAPI* unprepare)(HWAVEOUT, LPWAVEHDR, UINT);
  MMRESULT(WINAPI* close)(HWAVEOUT);
};
const WaveOutApi& SystemWaveOut();

// One output wave device open for playing whole blocks, one at a time. Each wait for a
// block is bounded by the block's playing time (plus a margin for a slow machine); a block
// that has not come back by then is cut off with a reset.
class WaveOutput {
public:
  explicit WaveOutput(const WaveOutApi& api = SystemWaveOut()) : m_api(api) {}
  ~WaveOutput();
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  bool Open(UINT device, const WAVEFORMATEX& format);
  // Plays a copy of length bytes and returns once they have played or were cut off; true
  // when they played out. False at once while the device still holds an earlier block.
  bool PlayBlock(const void* data, DWORD length);
  void Close();

private:
  // A header and the bytes it points to, kept for as long as the device holds them.
  struct Block {
    WAVEHDR header = {};
    std::vector<char> bytes;
  };

  // Waits until the device hands the header back, at most timeoutMs.
  bool WaitDone(const WAVEHDR& header, DWORD timeoutMs) const;

  const WaveOutApi& m_api;
  HWAVEOUT m_out = nullptr;
  HANDLE m_done = nullptr;  // the device's callback event
  DWORD m_bytesPerSec = 0;
  std::unique_ptr<Block> m_held;  // a block the device kept after its reset
};
