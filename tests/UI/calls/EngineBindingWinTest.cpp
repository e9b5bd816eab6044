#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AppState.h"
#include "EngineBinding.h"
#include "FakeCallEngine.h"
#include "Logger.h"
#include "VoiceEngineCore.h"
#include "whole_file.h"

namespace {
int TestCallback(VoipEvent) {
  return 0;
}
}  // namespace

// The start the main window makes: the shipped voice engine (levels on the system mixer)
// and the application's log file, with a call engine that fails to initialise.
// Runs once per process: the shipped engine has one channel for the life of the process.
TEST(EngineBindingWin, StartsTheShippedVoiceEngineAndLogsToTheLogFile) {
  ResetFakeCallEngine();
  g_fakeCallEngine.initializeResult = -1;
  g_nConnection = 0;

  StartEngine(TestCallback);

  auto* core = dynamic_cast<VoiceEngineCore*>(g_pVoiceEngine);
  ASSERT_NE(nullptr, core);
  VoiceCodecRecord send{};
  ASSERT_TRUE(core->SendCodec(send));
  EXPECT_STREQ("PCMU", send.name);
  EXPECT_EQ(IAX_FORMAT_ULAW, g_fakeCallEngine.preferredFormat);
  EXPECT_EQ(&TestCallback, g_fakeCallEngine.callback);
  EXPECT_TRUE(g_fakeCallEngine.threadRunning);

  const std::string name = Logger::MakeFileName();
  ASSERT_TRUE(whole_file::Exists(name)) << name;
  std::string log = whole_file::Read(name);
  EXPECT_NE(std::string::npos, log.find(" : voip_initialize failed\r\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("voice engine")) << log;
}
