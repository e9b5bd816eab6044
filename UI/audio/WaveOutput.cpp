#include "WaveOutput.h"

#include "WaveChunks.h"

namespace {
// Beyond the sound's own length: the device's start and its buffers on a loaded machine.
constexpr DWORD kPlayMarginMs = 3000;
// After a reset the device hands its blocks back at once; this is only a bound.
constexpr DWORD kResetWaitMs = 2000;
}  // namespace

WaveOutput::~WaveOutput() {
  Close();
}

bool WaveOutput::Open(UINT device, const WAVEFORMATEX& format) {
  Close();
  m_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!m_done)
    return false;
  if (waveOutOpen(&m_out, device, &format, reinterpret_cast<DWORD_PTR>(m_done), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    m_out = nullptr;
    Close();
    return false;
  }
  m_bytesPerSec = format.nAvgBytesPerSec;
  return true;
}

bool WaveOutput::PlayBlock(const void* data, DWORD length) {
  if (!m_out || !data || length == 0)
    return false;
  WAVEHDR header = {};
  header.lpData = static_cast<LPSTR>(const_cast<void*>(data));
  header.dwBufferLength = length;
  if (waveOutPrepareHeader(m_out, &header, sizeof header) != MMSYSERR_NOERROR)
    return false;
  bool played = false;
  if (waveOutWrite(m_out, &header, sizeof header) == MMSYSERR_NOERROR) {
    played = WaitDone(header, WavePlayMs(length, m_bytesPerSec) + kPlayMarginMs);
    if (!played) {
      waveOutReset(m_out);
      WaitDone(header, kResetWaitMs);
    }
  }
  waveOutUnprepareHeader(m_out, &header, sizeof header);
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
    waveOutReset(m_out);
    waveOutClose(m_out);
    m_out = nullptr;
  }
  if (m_done) {
    CloseHandle(m_done);
    m_done = nullptr;
  }
}
