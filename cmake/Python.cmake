# The one Python of the build and its tests: the skin generator, the test servers, the
# scripts around the end-to-end tests and the Python self-tests. The system's python3 (the
# one tools/setup installs) comes before any other on PATH; another on PATH only without it.
# Python3_Interpreter_FOUND says whether it is 3.11 or later, as the generator and the
# self-tests need.
find_program(QUILLORA_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QUILLORA_PYTHON3 NAMES python3)
if(QUILLORA_PYTHON3)
  set(Python3_EXECUTABLE ${QUILLORA_PYTHON3})
  find_package(Python3 3.11 COMPONENTS Interpreter)
endif()
