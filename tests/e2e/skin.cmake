# The skin and sound generator's own tests (Python, standard library only), natively; they
# leave the generated files and a contact sheet of the skin in tests/skin under the build folder.
if(QUILLORA_TESTS AND NOT QUILLORA_WINDOWS)
  if(Python3_Interpreter_FOUND)
    add_test(NAME skin_generator
      COMMAND ${QUILLORA_PYTHON3} -m unittest -v test_generate
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tools/skin)
    set_tests_properties(skin_generator PROPERTIES
      LABELS "native;skin" TIMEOUT 600
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;QUILLORA_SKIN_TEST_OUT=${CMAKE_BINARY_DIR}/tests/skin")
  endif()
endif()

# The compiled resources, loaded by id from the module that links them.
if(QUILLORA_TESTS AND QUILLORA_WINDOWS AND TARGET quillora_resources)
  quillora_add_gtest(skin_resource_tests
    SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/skin/ResourceTest.cpp
    LIBS quillora_resources version winmm)
endif()
