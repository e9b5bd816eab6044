# The call engine: the voip_ API, call slots, processing thread, network events,
# registration and the audio path.
# voip_engine_core holds the engine alone, so that unit tests can put stand-ins for the
# stack and the audio driver under it; voip_engine is the engine with the real ones.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/audio_driver.h AND EXISTS ${CMAKE_SOURCE_DIR}/voip/iax2/iax2.h)
add_library(voip_engine_core STATIC voip_api.cpp voip_thread.cpp voip_audio.cpp)
target_include_directories(voip_engine_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                                                   ${CMAKE_SOURCE_DIR}/voip/iax2)
target_link_libraries(voip_engine_core PUBLIC voip_platform voip_codecs dep::speexdsp)

if(TARGET voip_iax2 AND TARGET voip_audio)
  # The sound-card driver posts its text events through the engine, and the driver's two
  # libraries need each other too: the linker goes over the group until all is resolved.
  add_library(voip_engine INTERFACE)
  target_link_libraries(voip_engine INTERFACE
    "$<LINK_GROUP:RESCAN,voip_engine_core,voip_audio_core,voip_audio>" voip_iax2)

  # Interop probe (test tooling) on the public API only.
  add_executable(call_probe ${CMAKE_SOURCE_DIR}/tools/call_probe/call_probe.cpp)
  target_link_libraries(call_probe PRIVATE voip_engine)
endif()
endif()
