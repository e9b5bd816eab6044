# The sound-card driver's stream callback: its cost per 10-ms buffer.
if(TARGET voip_audio_core)
  quillora_add_bench(audio_callback_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/callback_bench.cpp
            ${CMAKE_SOURCE_DIR}/tests/voip/engine/audio/fake_pa18.cpp
            ${CMAKE_SOURCE_DIR}/tests/voip/engine/audio/fake_engine.cpp
    LIBS voip_audio_core)
  if(TARGET audio_callback_bench)
    target_include_directories(audio_callback_bench PRIVATE
                               ${CMAKE_SOURCE_DIR}/tests/voip/engine/audio)
  endif()
endif()
