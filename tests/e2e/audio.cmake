# The sound-card driver on real sound devices: ALSA's file device natively, Wine's wave
# devices over the same ALSA device under Wine. Playback lands in a raw file, capture comes
# from one.
if(TARGET voip_audio_pa18 AND QUILLORA_TESTS)
  quillora_add_gtest(audio_device_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/audio_device_test.cpp
            ${CMAKE_SOURCE_DIR}/tests/voip/engine/audio/fake_engine.cpp
    LIBS voip_audio_core voip_audio_pa18
    LABELS "e2e;audio"
    ENV ALSA_CONFIG_PATH=${QUILLORA_ALSA_CONF}
        QUILLORA_PLAYBACK_FILE=${CMAKE_BINARY_DIR}/audio-e2e-playback.raw
        QUILLORA_CAPTURE_FILE=${CMAKE_BINARY_DIR}/audio-e2e-capture.raw
    TIMEOUT 120)
  target_include_directories(audio_device_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/voip/engine/audio)
endif()
