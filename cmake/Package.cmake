# The Windows package of the win32 build: the launcher (quillora.exe), the dialer
# (quilloraMain.exe) and a "Phone.ini" naming the service addresses, in one folder of a ZIP
# named with the version of the dialer's version block. `cmake --build build/win32 --target
# package` makes build/win32/quillora-<version>-win32.zip.
if(NOT QUILLORA_FLAVOUR STREQUAL "win32" OR NOT TARGET quilloraMain OR NOT TARGET jackselect)
  return()
endif()

file(STRINGS ${CMAKE_SOURCE_DIR}/UI/res/quilloraMain.rc _line REGEX "^ *FILEVERSION ")
string(REGEX REPLACE "^ *FILEVERSION +([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*" "\\1.\\2.\\3.\\4"
       QUILLORA_VERSION "${_line}")
if(NOT QUILLORA_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "no FILEVERSION in UI/res/quilloraMain.rc")
endif()

# The template names the dialer's built-in addresses, taken from the one place they are kept.
function(_quillora_builtin name var)
  file(STRINGS ${CMAKE_SOURCE_DIR}/UI/settings/ServiceDefaults.h _line REGEX "${name}\\[\\] = \"")
  string(REGEX REPLACE ".*\\[\\] = \"([^\"]*)\".*" "\\1" _value "${_line}")
  if(_value STREQUAL "" OR _value STREQUAL "${_line}")
    message(FATAL_ERROR "no ${name} in UI/settings/ServiceDefaults.h")
  endif()
  set(${var} "${_value}" PARENT_SCOPE)
endfunction()
_quillora_builtin(kBuiltinVoiceServer QUILLORA_VOICE_SERVER)
_quillora_builtin(kBuiltinWebBase QUILLORA_WEB_BASE)
_quillora_builtin(kBuiltinCallLogUrl QUILLORA_CALL_LOG_URL)
configure_file(${CMAKE_SOURCE_DIR}/cmake/Phone.ini.in ${CMAKE_BINARY_DIR}/package/Phone.ini
               @ONLY NEWLINE_STYLE CRLF)

install(TARGETS jackselect quilloraMain RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/package/Phone.ini DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillora)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_VERSION ${QUILLORA_VERSION})
set(CPACK_PACKAGE_FILE_NAME quillora-${QUILLORA_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
