/*
 * Plays the tone of a pressed key and, when PlanTypedKey asks for it, sends the digit into the
 * call. The tone starts before the connection check, so it sounds even if no digit goes out.
 */
#include "KeyPress.h"

#include <windows.h>
#include <mmsystem.h>

#include "AppModule.h"
#include "HttpTransport.h"
#include "KeyTones.h"
#include "Logger.h"
#include "resource.h"
#include "voip.h"

namespace {
constexpr int kDtmfPauseMs = 75;
constexpr char kNoConnectionText[] = "No internet connection detected. Please connect and try again";
constexpr char kNoConnectionCaption[] = "Error";
constexpr char kDtmfLogLine[] = "CHAR CODE: DTMF digit sent";
// With SND_NOSTOP a tone still playing is not cut off; the new one is dropped.
constexpr DWORD kToneFlags = SND_RESOURCE | SND_ASYNC | SND_NOSTOP | SND_NOWAIT;
}  // namespace

void PlayKeyTone(unsigned c) {
  PlaySoundA(MAKEINTRESOURCEA(KeyToneResource(c, IDR_WAVE_KEY_0)), g_AppModule.ResourceInstance(),
             kToneFlags);
}

void SendDtmfDigit(char c) {
  if (!IsInternetConnected()) {
    MessageBoxA(nullptr, kNoConnectionText, kNoConnectionCaption, MB_OK);
    return;
  }
  LogPrintf(GetLogger(), "%s", kDtmfLogLine);
  // Two digits in a row are at least 150 ms apart, 75 after the first and 75 before the second;
  // the calling thread blocks meanwhile.
  voip_sleep_ms(kDtmfPauseMs);
  voip_send_dtmf(c);
  voip_sleep_ms(kDtmfPauseMs);
}

void PressNumberKey(unsigned c, bool inCall) {
  PlayKeyTone(c);
  if (PlanTypedKey(c, inCall).dtmf)
    SendDtmfDigit(static_cast<char>(c));
}
