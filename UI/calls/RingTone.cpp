#include "RingTone.h"

#include <mmsystem.h>

#include <cstdint>

#include "RingCommands.h"
#include "WaveResourceFile.h"
#include "resource.h"

namespace {
const char kRingFileName[] = "temp.mid";

// The results are not looked at: a tone that cannot play leaves the phone ringing silently.
void SendRingCommand(const char* command) {
  mciSendStringA(command, nullptr, 0, nullptr);
}
}  // namespace

void RingTone::Start(HWND window) {
  m_bRinging = true;
  if (!ExtractWaveResource(kRingFileName, IDR_WAVE_RING, m_szFile))
    return;
  const unsigned long parent = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
  SendRingCommand(RingOpenCommand(m_szFile, parent).c_str());
  SendRingCommand(kRingPlayCommand);
}

void RingTone::Stop() {
  m_bRinging = false;
  SendRingCommand(kRingStopCommand);
  SendRingCommand(kRingCloseCommand);
  if (m_szFile[0])
    DeleteFileA(m_szFile);
  m_szFile[0] = '\0';
}
