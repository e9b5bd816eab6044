enable_testing()

# Windows test programs run through wine64 in a private prefix under the build folder.
set(QUILLORA_WINE_RUN "${CMAKE_SOURCE_DIR}/tools/wine-run")

# quillora_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV VAR=value ...])
# One test program; natively each case is its own ctest entry, under Wine the program is one entry.
function(quillora_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(QUILLORA_WINDOWS)
    add_test(NAME ${name} COMMAND ${QUILLORA_WINE_RUN} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      LABELS "wine;${T_LABELS}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name}
      PROPERTIES LABELS "native;${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                 ENVIRONMENT "QUILLORA_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENV}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
