#pragma once
#include <windows.h>
#include <mmsystem.h>

// One output wave device open for playing whole blocks, one at a time. Each wait for a
// block is bounded by the block's playing time (plus a margin for a slow machine); a block
// that has not come back by then is cut off with a reset.
class WaveOutput {
public:
  WaveOutput() = default;
  ~WaveOutput();
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  bool Open(UINT device, const WAVEFORMATEX& format);
  // Plays length bytes and returns once they have played or were cut off; true when they
  // played out. The bytes must stay until it returns.
  bool PlayBlock(const void* data, DWORD length);
  void Close();

private:
  // Waits until the device hands the header back, at most timeoutMs.
  bool WaitDone(const WAVEHDR& header, DWORD timeoutMs) const;

  HWAVEOUT m_out = nullptr;
  HANDLE m_done = nullptr;  // the device's callback event
  DWORD m_bytesPerSec = 0;
};
