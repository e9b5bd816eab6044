# The IAX2 test server's own self-tests (Python, standard library only), natively.
if(QUILLORA_TESTS AND NOT QUILLORA_WINDOWS)
  if(Python3_Interpreter_FOUND)
    foreach(_suite wire transport server)
      add_test(NAME iax2_server_${_suite}
        COMMAND ${QUILLORA_PYTHON3} -m unittest -v test_${_suite}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tools/iax2_server)
      set_tests_properties(iax2_server_${_suite} PROPERTIES
        LABELS "native;iax2_server" TIMEOUT 120
        ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
    endforeach()
  else()
    message(WARNING "python3 (3.11 or later) not found: the IAX2 test server self-tests are not registered")
  endif()
endif()
