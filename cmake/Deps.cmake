# Third-party libraries as imported targets dep::<name>, the same names in every flavour.
# Natively they are Debian's -dev packages; for Windows, static builds made by
# tools/setup from Debian's source packages into ${QUILLORA_DEPS_DIR}.
set(QUILLORA_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps/${QUILLORA_FLAVOUR}"
    CACHE PATH "Prefix of the cross-built dependencies (Windows flavours)")

function(quillora_dep name lib)
  cmake_parse_arguments(D "" "" "LINK" ${ARGN})
  if(QUILLORA_WINDOWS)
    set(_lib "${QUILLORA_DEPS_DIR}/lib/lib${lib}.a")
    set(_inc "${QUILLORA_DEPS_DIR}/include")
    if(NOT EXISTS "${_lib}")
      # Only the targets that link it fail; the rest still builds.
      message(WARNING "${_lib} is missing: run tools/setup first")
      return()
    endif()
  else()
    find_library(_lib_${name} NAMES ${lib} REQUIRED)
    set(_lib ${_lib_${name}})
    set(_inc "")
  endif()
  add_library(dep::${name} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(dep::${name} PROPERTIES IMPORTED_LOCATION "${_lib}")
  if(_inc)
    set_target_properties(dep::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_inc}")
  endif()
  if(D_LINK)
    set_target_properties(dep::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${D_LINK}")
  endif()
endfunction()

quillora_dep(speex speex)
quillora_dep(speexdsp speexdsp)
quillora_dep(gsm gsm)
quillora_dep(bcg729 bcg729)
if(QUILLORA_WINDOWS AND TARGET dep::bcg729)
  # Its headers mean a DLL on Windows unless told the library is static.
  set_property(TARGET dep::bcg729 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS BCG729_STATIC)
endif()
quillora_dep(spandsp spandsp)
if(QUILLORA_WINDOWS)
  quillora_dep(portaudio portaudio LINK winmm ole32 uuid)
else()
  quillora_dep(portaudio portaudio LINK asound m pthread)
endif()

# PortAudio's lock-free ring buffer. Debian's libportaudio does not export it, so tools/setup
# builds it from the PortAudio sources for every flavour (natively into build/deps/native).
if(QUILLORA_WINDOWS)
  quillora_dep(pa_ringbuffer pa_ringbuffer)
elseif(EXISTS "${CMAKE_SOURCE_DIR}/build/deps/native/lib/libpa_ringbuffer.a")
  add_library(dep::pa_ringbuffer STATIC IMPORTED GLOBAL)
  set_target_properties(dep::pa_ringbuffer PROPERTIES
    IMPORTED_LOCATION "${CMAKE_SOURCE_DIR}/build/deps/native/lib/libpa_ringbuffer.a"
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/build/deps/native/include")
else()
  message(WARNING "build/deps/native/lib/libpa_ringbuffer.a is missing: run tools/setup first")
endif()

if(QUILLORA_TESTS)
  if(QUILLORA_WINDOWS)
    foreach(g gtest gtest_main gmock gmock_main)
      quillora_dep(${g} ${g})
      if(TARGET dep::${g})
        add_library(GTest::${g} ALIAS dep::${g})
      endif()
    endforeach()
  else()
    find_package(GTest CONFIG REQUIRED)
  endif()
endif()

if(QUILLORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
