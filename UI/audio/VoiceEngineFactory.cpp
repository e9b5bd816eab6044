#include "MixerLevelControl.h"
#include "VoiceEngine.h"
#include "VoiceEngineCore.h"

VoiceEngine* CreateVoiceEngine() {
  // Never destroyed: the call engine's thread may still stop sending while the process
  // exits.
  static VoiceEngine* engine = new VoiceEngineCore(new MixerLevelControl());
  return engine;
}
