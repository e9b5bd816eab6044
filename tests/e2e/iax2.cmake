# The stack over loopback against the independent IAX2 test server, natively and under
# Wine, with every datagram checked by Wireshark's IAX2 dissector.
if(TARGET voip_iax2 AND QUILLORA_TESTS)
  add_executable(iax2_e2e_test ${CMAKE_CURRENT_LIST_DIR}/iax2/iax2_e2e_test.cpp)
  target_include_directories(iax2_e2e_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(iax2_e2e_test PRIVATE voip_iax2
                        GTest::gmock GTest::gtest_main GTest::gtest)
  set(_iax2_e2e ${QUILLORA_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/iax2/run_with_capture.py
      --workdir ${CMAKE_BINARY_DIR}/iax2-e2e
      --account 1001:1234 --account 1003:1234 --silent-account 1003
      --hangup-after 1 --busy-hangup-after 1 --answer-after 0.2 --exit-after 600)
  if(QUILLORA_WINDOWS)
    add_test(NAME iax2_e2e COMMAND ${_iax2_e2e} -- ${QUILLORA_WINE_RUN} $<TARGET_FILE:iax2_e2e_test>)
    set(_labels "e2e;wine")
  else()
    add_test(NAME iax2_e2e COMMAND ${_iax2_e2e} -- $<TARGET_FILE:iax2_e2e_test>)
    set(_labels "e2e;native")
  endif()
  set_tests_properties(iax2_e2e PROPERTIES LABELS "${_labels}" TIMEOUT 400
    ENVIRONMENT "QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()
