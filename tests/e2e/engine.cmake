# The engine, the real stack and the codecs against the IAX2 test server, with a paced tone
# source and a recorder in place of the sound card.
if(TARGET voip_engine_core AND TARGET voip_iax2 AND QUILLORA_TESTS)
  add_executable(engine_e2e_test ${CMAKE_CURRENT_LIST_DIR}/engine/engine_e2e_test.cpp)
  target_include_directories(engine_e2e_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(engine_e2e_test PRIVATE voip_engine_core voip_iax2
                        GTest::gmock GTest::gtest_main GTest::gtest)
  # The far end rings a while before it answers, as a person's phone does: whatever the
  # caller sends before the answer is lost.
  set(_server ${QUILLORA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/iax2_server/with_server.py
      --account 1001:1234 --answer-after 0.5 --log ${CMAKE_BINARY_DIR}/engine_e2e_server.log)
  if(QUILLORA_WINDOWS)
    add_test(NAME engine_e2e COMMAND ${_server} -- ${QUILLORA_WINE_RUN} $<TARGET_FILE:engine_e2e_test>)
    set(_labels "e2e;wine")
  else()
    add_test(NAME engine_e2e COMMAND ${_server} -- $<TARGET_FILE:engine_e2e_test>)
    set(_labels "e2e;native")
  endif()
  set_tests_properties(engine_e2e PROPERTIES LABELS "${_labels}" TIMEOUT 300
    ENVIRONMENT "QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()
