# One source tree, five builds:
#   native  host g++ with ASan and UBSan: platform-free modules and their tests
#   bench   host g++ optimised, no sanitizers: Google Benchmarks
#   fuzz    clang with libFuzzer, ASan and UBSan: fuzz targets
#   win64   x86_64 mingw-w64: everything; tests run under wine64
#   win32   i686 mingw-w64: the shipped programs; built, never run here
set(QUILLORA_FLAVOUR native CACHE STRING "native|bench|fuzz|win64|win32")
set_property(CACHE QUILLORA_FLAVOUR PROPERTY STRINGS native bench fuzz win64 win32)

set(QUILLORA_WINDOWS OFF)
set(QUILLORA_TESTS OFF)
set(QUILLORA_BENCH OFF)
set(QUILLORA_FUZZ OFF)

if(QUILLORA_FLAVOUR STREQUAL "native")
  set(QUILLORA_TESTS ON)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Debug)
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILLORA_FLAVOUR STREQUAL "bench")
  set(QUILLORA_BENCH ON)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
  endif()
elseif(QUILLORA_FLAVOUR STREQUAL "fuzz")
  set(QUILLORA_FUZZ ON)
  if(NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzz build needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-g -O1 -fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILLORA_FLAVOUR MATCHES "^win(32|64)$")
  if(NOT WIN32)
    message(FATAL_ERROR "win32/win64 need -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-${QUILLORA_FLAVOUR}.cmake")
  endif()
  set(QUILLORA_WINDOWS ON)
  if(NOT CMAKE_BUILD_TYPE)
    # The tested programs keep their symbols for backtraces; the shipped ones go without
    # (Wine and Windows would otherwise read megabytes of debug sections into memory).
    if(QUILLORA_FLAVOUR STREQUAL "win64")
      set(CMAKE_BUILD_TYPE RelWithDebInfo)
    else()
      set(CMAKE_BUILD_TYPE Release)
    endif()
  endif()
  if(QUILLORA_FLAVOUR STREQUAL "win64")
    set(QUILLORA_TESTS ON)
  else()
    add_link_options(-s)
  endif()
  # Programs must start on a bare Windows: no runtime DLLs beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
else()
  message(FATAL_ERROR "unknown QUILLORA_FLAVOUR '${QUILLORA_FLAVOUR}'")
endif()

add_compile_options(-Wall -Wextra)
