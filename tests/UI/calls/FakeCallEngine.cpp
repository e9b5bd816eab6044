/*
 * Implements the voip_ functions without any real call engine: each one adds a line to the
 * journal, and those that carry settings also store them in one global object for tests to read.
 * Tests reset both, set the result they want, run the code and then compare.
 */
#include "FakeCallEngine.h"

FakeCallEngine g_fakeCallEngine;

// The vector is built on first use, so it is ready even for a caller that runs during static
// initialisation.
std::vector<std::string>& EngineJournal() {
  static std::vector<std::string> journal;
  return journal;
}

void ResetFakeCallEngine() {
  // Assigning a new object brings back every default in one step, so a field added later is reset
  // as well.
  g_fakeCallEngine = FakeCallEngine();
  EngineJournal().clear();
}

int voip_initialize(int audioType, int numCalls) {
  g_fakeCallEngine.audioType = audioType;
  g_fakeCallEngine.numCalls = numCalls;
  EngineJournal().push_back("voip_initialize(" + std::to_string(audioType) + "," +
                            std::to_string(numCalls) + ")");
  return g_fakeCallEngine.initializeResult;
}

void voip_set_formats(int preferred, int allowed) {
  g_fakeCallEngine.preferredFormat = preferred;
  g_fakeCallEngine.allowedFormats = allowed;
  EngineJournal().push_back("voip_set_formats(" + std::to_string(preferred) + "," +
                            std::to_string(allowed) + ")");
}

void voip_set_event_callback(VoipEventCallback callback) {
  g_fakeCallEngine.callback = callback;
  EngineJournal().push_back("voip_set_event_callback");
}

int voip_start_processing_thread(void) {
  g_fakeCallEngine.threadRunning = true;
  EngineJournal().push_back("voip_start_processing_thread");
  return 0;
}

int voip_stop_processing_thread(void) {
  g_fakeCallEngine.threadRunning = false;
  EngineJournal().push_back("voip_stop_processing_thread");
  return 0;
}

void voip_hangup_selected_call(void) {
  EngineJournal().push_back("voip_hangup_selected_call");
}

void voip_sleep_ms(int ms) {
  EngineJournal().push_back("voip_sleep_ms(" + std::to_string(ms) + ")");
}

void voip_send_dtmf(char digit) {
  // The digit is joined as a character: '5' gives voip_send_dtmf(5), where std::to_string would
  // give its code, 53.
  EngineJournal().push_back(std::string("voip_send_dtmf(") + digit + ")");
}

int voip_answer_call(int callNo) {
  EngineJournal().push_back("voip_answer_call(" + std::to_string(callNo) + ")");
  return 0;
}

int voip_select_call(int callNo) {
  EngineJournal().push_back("voip_select_call(" + std::to_string(callNo) + ")");
  return 0;
}

void voip_reject_selected_call(void) {
  EngineJournal().push_back("voip_reject_selected_call");
}
