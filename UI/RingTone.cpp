// The ring tone of an incoming call: the ring resource written to a file and played by the
// media control interface, repeated until the ring stops.
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "AppState.h"
#include "MainDialog.h"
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

LRESULT MainDialog::StartRingTone(WindowMessage&) {
  if (!ExtractWaveResource(kRingFileName, IDR_WAVE_RING, m_szRingFile))
    return 1;
  unsigned long window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_hwnd));
  SendRingCommand(RingOpenCommand(m_szRingFile, window).c_str());
  SendRingCommand(kRingPlayCommand);
  return 1;
}

LRESULT MainDialog::StopRingTone(WindowMessage&) {
  m_btnDial.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED);
  EnableCallButton(true);
  SendRingCommand(kRingStopCommand);
  SendRingCommand(kRingCloseCommand);
  if (m_szRingFile[0])
    DeleteFileA(m_szRingFile);
  m_szRingFile[0] = '\0';
  return 1;
}
