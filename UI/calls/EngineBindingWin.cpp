/*
 * Hands the application's own voice engine factory and log to the StartEngine that takes hooks.
 */
#include "EngineBinding.h"
#include "Logger.h"
#include "VoiceEngine.h"

namespace {
void LogEngineLine(const char* line) {
  LogPrintf(GetLogger(), "%s", line);
}
}  // namespace

void StartEngine(VoipEventCallback eventCallback) {
  StartEngine(EngineStartHooks{eventCallback, CreateVoiceEngine, LogEngineLine});
}
