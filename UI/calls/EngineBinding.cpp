#include "EngineBinding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AppState.h"
#include "VoiceEngine.h"

namespace {
constexpr int kOneCallSlot = 1;
constexpr int kChannel = 0;
constexpr int kG729PacketSamples = 160;
constexpr int kHangupGraceMs = 1000;

// Network status the voice engine is told for each codec.
constexpr int kPcmuNetworkStatus = 0;
constexpr int kG729NetworkStatus = 3;

constexpr char kInitializeFailed[] = "voip_initialize failed";
constexpr char kNoVoiceEngine[] = "Could not create voice engine";
constexpr char kVoiceInitFailed[] = "Could not initialize voice engine";
constexpr char kNoChannel[] = "cannot create channel";
constexpr char kNoCodec[] = "Get codec for preferred codec failed.";
constexpr char kSetCodecFailed[] = "Set codec failed.";

// The list entry named exactly `name`; entries the engine cannot read are passed over.
bool FindCodec(VoiceEngine& engine, int count, const char* name, VoiceCodecRecord& codec) {
  for (int i = 0; i < count && i <= INT16_MAX; ++i) {
    VoiceCodecRecord entry{};
    if (engine.VE_GetCodec(static_cast<int16_t>(i), entry) == -1)
      continue;
    // The name field need not be terminated; bounded compare keeps the match exact.
    if (std::strncmp(entry.name, name, sizeof entry.name) == 0) {
      codec = entry;
      return true;
    }
  }
  return false;
}
}  // namespace

void FatalError(const char* text) {
  std::fprintf(stderr, "FATAL ERROR: %s\n", text);
  std::fflush(stderr);
  std::exit(1);
}

void StartEngine(const EngineStartHooks& hooks) {
  // The engine copes with a failed initialisation (its passes skip a missing call table
  // and audio driver), so start-up goes on without calls.
  if (voip_initialize(VOIP_AUDIO_SOUNDCARD, kOneCallSlot) != 0)
    hooks.log(kInitializeFailed);

  g_pVoiceEngine = hooks.createVoiceEngine();
  if (!g_pVoiceEngine) {
    // Every later step and every call needs the engine object: no engine, no channel.
    hooks.log(kNoVoiceEngine);
    FatalError(kNoChannel);
  }
  if (g_pVoiceEngine->VE_Init() == -1)
    hooks.log(kVoiceInitFailed);
  if (g_pVoiceEngine->VE_CreateChannel() == -1)
    FatalError(kNoChannel);

  SelectCodec(g_nConnection);

  voip_set_event_callback(hooks.eventCallback);
  voip_start_processing_thread();
}

void SelectCodec(int useG729) {
  VoiceEngine& engine = *g_pVoiceEngine;
  int count = engine.VE_GetNofCodecs();
  const char* name = "PCMU";
  int format = IAX_FORMAT_ULAW;
  int networkStatus = kPcmuNetworkStatus;
  if (useG729) {
    name = "G729";
    format = IAX_FORMAT_G729A;
    networkStatus = kG729NetworkStatus;
  }

  engine.VE_SetNetworkStatus(networkStatus);
  VoiceCodecRecord codec{};
  if (!FindCodec(engine, count, name, codec))
    FatalError(kNoCodec);
  if (useG729)
    codec.packetSize = kG729PacketSamples;
  if (engine.VE_SetSendCodec(kChannel, codec) == -1)
    FatalError(kSetCodecFailed);

  // Only this one format is offered on calls out and accepted on calls in.
  voip_set_formats(format, format);
}

void HangUpAndStopVoice() {
  voip_hangup_selected_call();
  if (g_pVoiceEngine) {
    g_pVoiceEngine->VE_StopPlayout(kChannel);
    g_pVoiceEngine->VE_StopSend(kChannel);
  }
}

void StopEngine() {
  HangUpAndStopVoice();
  // The processing thread still runs meanwhile, so the hang-up reaches the server.
  voip_sleep_ms(kHangupGraceMs);
  voip_stop_processing_thread();
}
