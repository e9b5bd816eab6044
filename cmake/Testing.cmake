enable_testing()

# Windows test programs run through wine64 in a private prefix under the build folder.
set(QUILLORA_WINE_RUN "${CMAKE_SOURCE_DIR}/tools/wine-run")

# Sound without a sound card: with ALSA_CONFIG_PATH=${QUILLORA_ALSA_CONF}, ALSA's default
# device writes playback to $QUILLORA_PLAYBACK_FILE and reads capture from
# $QUILLORA_CAPTURE_FILE (raw 8000 Hz mono S16_LE), in real time. Native tests that open
# sound pass ENV ALSA_CONFIG_PATH=${QUILLORA_ALSA_CONF}; tools/wine-run sets it for Wine.
set(QUILLORA_ALSA_PACER
    "${CMAKE_SOURCE_DIR}/build/deps/native/lib/alsa-lib/libasound_module_pcm_quillora_paced.so")
set(QUILLORA_ALSA_CONF "${CMAKE_BINARY_DIR}/alsa/asound.conf")
configure_file("${CMAKE_SOURCE_DIR}/tools/alsa/asound.conf.in" "${QUILLORA_ALSA_CONF}" @ONLY)

# quillora_end_run_folder(<test> <folder>): after the test, however it ended (a failure, its
# time-out), ends every process of the run folder (its wineserver and programs, its Xvfb, its
# servers) and fails when one would not end.
function(quillora_end_run_folder test folder)
  add_test(NAME ${test}_end COMMAND ${QUILLORA_WINE_RUN} --shutdown)
  set_tests_properties(${test}_end PROPERTIES LABELS "wine" TIMEOUT 60
    ENVIRONMENT "QUILLORA_BUILD_DIR=${folder}" FIXTURES_CLEANUP ${test}_run)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${test}_run)
endfunction()

# quillora_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV VAR=value ...] [DESKTOP])
# One test program; natively each case is its own ctest entry, under Wine the program is one entry.
# DESKTOP: it drives windows with real input, so it gets a run folder, prefix and display of its
# own (<name>.run): the mouse, keyboard focus and foreground window are shared by every
# program on a desktop, and any test program of the common prefix that shows a window takes
# the foreground from it.
function(quillora_add_gtest name)
  cmake_parse_arguments(T "DESKTOP" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main GTest::gtest)
  if(QUILLORA_WINDOWS)
    set(_dir ${CMAKE_BINARY_DIR})
    if(T_DESKTOP)
      set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.run)
      file(MAKE_DIRECTORY ${_dir})
    endif()
    add_test(NAME ${name} COMMAND ${QUILLORA_WINE_RUN} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      LABELS "wine;${T_LABELS}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QUILLORA_BUILD_DIR=${_dir};${T_ENV}")
    if(T_DESKTOP)
      # Long: started first, before a clean build folder has timings.
      set_tests_properties(${name} PROPERTIES COST 100)
      quillora_end_run_folder(${name} ${_dir})
    endif()
  else()
    include(GoogleTest)
    gtest_discover_tests(${name}
      PROPERTIES TIMEOUT ${T_TIMEOUT}
      DISCOVERY_TIMEOUT 60)
    # List-valued properties do not survive gtest_discover_tests (each element after the
    # first is lost), so they are set by a file that ctest reads after the discovered list.
    set(_props "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    file(WRITE "${_props}" "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
      "    LABELS [==[native;${T_LABELS}]==]\n"
      "    ENVIRONMENT [==[QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENV}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_props}")
  endif()
endfunction()

# quillora_add_fuzz(<name> SOURCES ... [LIBS ...] CORPUS <dir> [SECONDS n])
# A libFuzzer target, built only in the fuzz flavour; its ctest entry fuzzes for a bounded
# time from the seed corpus (copied, so the checked-in seeds are never rewritten).
set(QUILLORA_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs under ctest")
function(quillora_add_fuzz name)
  if(NOT QUILLORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS ${QUILLORA_FUZZ_SECONDS})
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  add_test(NAME ${name}
    COMMAND sh -c "rm -rf '${_work}' && mkdir -p '${_work}' && cp -r '${F_CORPUS}'/. '${_work}'/ && exec '$<TARGET_FILE:${name}>' -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 '${_work}'")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${F_SECONDS}0)
endfunction()

# quillora_add_bench(<name> SOURCES ... [LIBS ...]): a Google Benchmark, built only in the bench flavour.
function(quillora_add_bench name)
  if(NOT QUILLORA_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
