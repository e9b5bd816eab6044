#include "WaveRecorder.h"

#include <atomic>
#include <new>

namespace {
constexpr int kBlocks = 2;
constexpr DWORD kBlockBytes = 16384;  // 1.024 s
// A reset hands every block back at once; this only bounds a device that does not.
constexpr DWORD kBlocksBackWaitMs = 3000;
}  // namespace

const WAVEFORMATEX WaveRecorder::kFormat = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};

// One recording's device, blocks and worker. Between the start and the worker's end the
// worker alone touches the blocks' flags, the queue marks and the data.
struct WaveRecorder::Capture {
  HWAVEIN in = nullptr;
  HANDLE blockDone = nullptr;  // set by the device's callback
  HANDLE worker = nullptr;
  std::atomic<bool> requeue{true};
  WAVEHDR headers[kBlocks] = {};
  bool queued[kBlocks] = {};
  std::vector<char> blocks[kBlocks];
  std::vector<char> data;
  bool growthFailed = false;

  ~Capture() {
    if (in) {
      for (WAVEHDR& h : headers) {
        if (h.dwFlags & WHDR_PREPARED)
          waveInUnprepareHeader(in, &h, sizeof h);
      }
      waveInClose(in);
    }
    if (worker)
      CloseHandle(worker);
    if (blockDone)
      CloseHandle(blockDone);
  }

  static void CALLBACK RecordBufferCallback(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR,
                                            DWORD_PTR) {
    // The system's audio thread: no work here but the signal.
    if (msg == WIM_DATA)
      SetEvent(reinterpret_cast<HANDLE>(instance));
  }

  static DWORD WINAPI Worker(void* self) {
    auto* capture = static_cast<Capture*>(self);
    while (capture->BlocksOut()) {
      WaitForSingleObject(capture->blockDone, INFINITE);
      capture->CollectBlocks();
    }
    return 0;
  }

  bool BlocksOut() const {
    for (bool q : queued) {
      if (q)
        return true;
    }
    return false;
  }

  void CollectBlocks() {
    for (int i = 0; i < kBlocks; ++i) {
      WAVEHDR& h = headers[i];
      if (!queued[i] || !(h.dwFlags & WHDR_DONE))
        continue;
      queued[i] = false;
      if (h.dwBytesRecorded > 0 && !growthFailed) {
        try {
          data.insert(data.end(), h.lpData, h.lpData + h.dwBytesRecorded);
        } catch (const std::bad_alloc&) {
          growthFailed = true;
          requeue = false;
        }
      }
      if (requeue) {
        h.dwFlags &= ~WHDR_DONE;
        h.dwBytesRecorded = 0;
        queued[i] = waveInAddBuffer(in, &h, sizeof h) == MMSYSERR_NOERROR;
      }
    }
  }

  bool Open(UINT device) {
    blockDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!blockDone)
      return false;
    try {
      for (auto& block : blocks)
        block.assign(kBlockBytes, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (waveInOpen(&in, device, &kFormat, reinterpret_cast<DWORD_PTR>(&RecordBufferCallback),
                   reinterpret_cast<DWORD_PTR>(blockDone), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      in = nullptr;
      return false;
    }
    for (int i = 0; i < kBlocks; ++i) {
      headers[i].lpData = blocks[i].data();
      headers[i].dwBufferLength = kBlockBytes;
      if (waveInPrepareHeader(in, &headers[i], sizeof headers[i]) != MMSYSERR_NOERROR)
        return false;
    }
    return true;
  }

  bool Begin() {
    for (int i = 0; i < kBlocks; ++i) {
      queued[i] = waveInAddBuffer(in, &headers[i], sizeof headers[i]) == MMSYSERR_NOERROR;
      if (!queued[i])
        return false;
    }
    worker = CreateThread(nullptr, 0, &Worker, this, 0, nullptr);
    return worker && waveInStart(in) == MMSYSERR_NOERROR;
  }

  // Resets the device and waits, bounded, until the worker has taken every block back.
  bool End() {
    requeue = false;
    // Waited for even when the reset fails: the blocks are the device's until they are back.
    waveInReset(in);
    if (worker)
      return WaitForSingleObject(worker, kBlocksBackWaitMs) == WAIT_OBJECT_0;
    // No worker started: the blocks are watched here.
    const DWORD start = GetTickCount();
    for (;;) {
      bool out = false;
      for (int i = 0; i < kBlocks; ++i)
        out |= queued[i] && !(headers[i].dwFlags & WHDR_DONE);
      if (!out)
        return true;
      const DWORD spent = GetTickCount() - start;
      if (spent >= kBlocksBackWaitMs)
        return false;
      WaitForSingleObject(blockDone, kBlocksBackWaitMs - spent);
    }
  }
};

WaveRecorder::WaveRecorder() = default;

WaveRecorder::~WaveRecorder() {
  Stop();
}

bool WaveRecorder::Start(UINT device) {
  Forget();
  m_capture.reset(new (std::nothrow) Capture);
  if (!m_capture)
    return false;
  if (!m_capture->Open(device)) {
    m_capture.reset();
    return false;
  }
  if (!m_capture->Begin()) {
    Stop();
    Forget();
    return false;
  }
  return true;
}

void WaveRecorder::Stop() {
  if (!m_capture)
    return;
  if (!m_capture->End()) {
    // A device that keeps its blocks may still write into them: they, the device and the
    // worker waiting for them are left as they are rather than freed under it.
    m_capture.release();
    return;
  }
  m_data.swap(m_capture->data);
  m_growthFailed = m_capture->growthFailed;
  m_capture.reset();
}

void WaveRecorder::Forget() {
  Stop();
  std::vector<char>().swap(m_data);
  m_growthFailed = false;
}
