# The engine over recording stand-ins for the stack and the audio driver.
if(TARGET voip_engine_core)
quillora_add_gtest(voip_engine_test
  SOURCES engine/engine_test.cpp engine/fake_iax.cpp engine/fake_audio.cpp
  LIBS voip_engine_core)
endif()
