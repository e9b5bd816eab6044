# call_probe through the real sound-card driver on the ALSA file device, against the IAX2
# test server's echo number: natively and under Wine.
if(TARGET call_probe AND QUILLORA_TESTS)
  foreach(codec ulaw g729)
    if(QUILLORA_WINDOWS)
      set(_run ${QUILLORA_WINE_RUN})
    else()
      set(_run "")
    endif()
    add_test(NAME call_probe_${codec}
      COMMAND ${QUILLORA_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/probe/probe_call_test.py
              $<TARGET_FILE:call_probe> ${codec} ${_run})
    set_tests_properties(call_probe_${codec} PROPERTIES LABELS "e2e" TIMEOUT 300
      ENVIRONMENT "QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR};ALSA_CONFIG_PATH=${QUILLORA_ALSA_CONF}")
  endforeach()
  add_test(NAME call_probe_trace
    COMMAND ${QUILLORA_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/probe/probe_trace_test.py
            $<TARGET_FILE:call_probe> ${_run})
  set_tests_properties(call_probe_trace PROPERTIES LABELS "e2e" TIMEOUT 300
    ENVIRONMENT "QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR};ALSA_CONFIG_PATH=${QUILLORA_ALSA_CONF}")
endif()
