# The walk through the dialer that tools/run-dialer makes without a display (the wizard at the
# first start, signing in with the demo account, a call to the echo number, every window of
# the main window, screenshots), and a check that runs it the same way: its own run folder,
# Wine prefix and virtual display, the two test servers.
if(TARGET quilloraMain AND TARGET ui_driver)
  add_executable(dialer_walkthrough ${CMAKE_SOURCE_DIR}/tools/run_dialer/walkthrough.cpp)
  target_include_directories(dialer_walkthrough PRIVATE ${CMAKE_SOURCE_DIR}/UI/res
                             ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(dialer_walkthrough PRIVATE dialer_tour ui_driver psapi)
  add_dependencies(dialer_walkthrough quilloraMain)

  add_test(NAME run_dialer_headless
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY
            ${QUILLORA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/run_dialer/run_dialer.py
            --build ${CMAKE_BINARY_DIR} --run-dir ${CMAKE_BINARY_DIR}/run-dialer)
  # Its run folder has a prefix and display of its own, so it runs beside the window suites.
  set_tests_properties(run_dialer_headless PROPERTIES LABELS "e2e;window" TIMEOUT 900 COST 100)
  quillora_end_run_folder(run_dialer_headless ${CMAKE_BINARY_DIR}/run-dialer)
endif()
