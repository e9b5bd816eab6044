/*
 * Plays key tones and sends digits into the call. PressNumberKey starts the tone, which sounds in
 * the background, and then sends the digit if PlanTypedKey asks for it.
 */
#include "KeyPress.h"

#include <windows.h>
#include <mmsystem.h>

#include "AppModule.h"
#include "InternetCheck.h"
#include "KeyTones.h"
#include "Logger.h"
#include "resource.h"
#include "voip.h"

namespace {
constexpr int kDtmfPauseMs = 75;
constexpr char kDtmfLogLine[] = "CHAR CODE: DTMF digit sent";
constexpr DWORD kToneFlags = SND_RESOURCE | SND_ASYNC | SND_NOSTOP | SND_NOWAIT;
}  // namespace

void PlayKeyTone(unsigned c) {
  PlaySoundA(MAKEINTRESOURCEA(KeyToneResource(c, IDR_WAVE_KEY_0)), g_AppModule.ResourceInstance(),
             kToneFlags);
}

void SendDtmfDigit(char c) {
  // Checked before the log line and the pauses, so an offline key press leaves no trace of a digit
  // in the log.
  if (!InternetConnectedOrTold())
    return;
  LogPrintf(GetLogger(), "%s", kDtmfLogLine);
  voip_sleep_ms(kDtmfPauseMs);
  voip_send_dtmf(c);
  voip_sleep_ms(kDtmfPauseMs);
}

void PressNumberKey(unsigned c, bool inCall) {
  PlayKeyTone(c);
  if (PlanTypedKey(c, inCall).dtmf)
    SendDtmfDigit(static_cast<char>(c));
}
