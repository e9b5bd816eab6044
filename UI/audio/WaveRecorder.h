#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <vector>

// Records from an input wave device into one growing buffer: 8000 Hz mono 16-bit. The
// device's callback only signals; a worker thread appends each returned block and queues it
// again while recording is on. Stopping resets the device and frees the blocks only once the
// device has handed all of them back.
class WaveRecorder {
public:
  static const WAVEFORMATEX kFormat;

  WaveRecorder();
  ~WaveRecorder();  // stops
  WaveRecorder(const WaveRecorder&) = delete;
  WaveRecorder& operator=(const WaveRecorder&) = delete;

  // Forgets the last recording and starts a new one; false (nothing left open) when the
  // device cannot be opened or started.
  bool Start(UINT device);
  // Ends a running recording; what was recorded stays. Bounded.
  void Stop();
  // Stops and frees the recording too.
  void Forget();

  bool Running() const { return m_capture != nullptr; }
  const std::vector<char>& Recording() const { return m_data; }
  // The recording could not grow: it holds what came before, and recording ended there.
  bool GrowthFailed() const { return m_growthFailed; }

private:
  struct Capture;
  std::unique_ptr<Capture> m_capture;  // while recording
  std::vector<char> m_data;
  bool m_growthFailed = false;
};
