#include "WaveOutput.h"

#include "WaveChunks.h"

namespace {
// Beyond the sound's own length: the device's start and its buffers on a loaded machine.
constexpr DWORD kPlayMarginMs = 3000;
// After a reset the device hands its blocks back at once; this is only a bound.
constexpr DWORD kResetWaitMs = 2000;
}  // namespace

const WaveOutApi& SystemWaveOut() {
  static const WaveOutApi api = {waveOutOpen,  waveOutPrepareHeader,   waveOutWrite,
                                 waveOutReset, waveOutUnprepareHeader, waveOutClose};
  return api;
}

WaveOutput::~WaveOutput() {
  Close();
}

bool WaveOutput::Open(UINT device, const WAVEFORMATEX& format) {
  Close();
  m_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!m_done)
    return false;
  if (m_api.open(&m_out, device, &format, reinterpret_cast<DWORD_PTR>(m_done), 0,
                 CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    m_out = nullptr;
    Close();
    return false;
  }
  m_bytesPerSec = format.nAvgBytesPerSec;
  return true;
}

bool WaveOutput::PlayBlock(const void* data, DWORD length) {
  if (!m_out || m_held || !data || length == 0)
    return false;
  // The device reads the bytes through the header until it hands the header back, which a
  // faulty device may never do: both live on the heap and stay while it holds them.
  auto block = std::make_unique<Block>();
  block->bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + length);
  WAVEHDR& header = block->header;
  header.lpData = block->bytes.data();
  header.dwBufferLength = length;
  if (m_api.prepare(m_out, &header, sizeof header) != MMSYSERR_NOERROR)
    return false;
  bool played = false;
  if (m_api.write(m_out, &header, sizeof header) == MMSYSERR_NOERROR) {
    played = WaitDone(header, WavePlayMs(length, m_bytesPerSec) + kPlayMarginMs);
    if (!played) {
      m_api.reset(m_out);
      if (!WaitDone(header, kResetWaitMs)) {
        m_held = std::move(block);
        return false;
      }
    }
  }
  m_api.unprepare(m_out, &header, sizeof header);
  return played;
}

bool WaveOutput::WaitDone(const WAVEHDR& header, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  while (!(header.dwFlags & WHDR_DONE)) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs)
      return false;
    WaitForSingleObject(m_done, timeoutMs - spent);
  }
  return true;
}

void WaveOutput::Close() {
  if (m_out) {
    m_api.reset(m_out);
    if (m_held && !WaitDone(m_held->header, kResetWaitMs)) {
      // The device still holds the block and may still write to it and signal the event:
      // the block, the event and the device stay as they are for the life of the process.
      (void)m_held.release();
      m_out = nullptr;
      m_done = nullptr;
      return;
    }
    if (m_held)
      m_api.unprepare(m_out, &m_held->header, sizeof m_held->header);
    m_held.reset();
    m_api.close(m_out);
    m_out = nullptr;
  }
  if (m_done) {
    CloseHandle(m_done);
    m_done = nullptr;
  }
}
