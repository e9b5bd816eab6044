# Web-service replies are outside input: the list parser and the piecewise reply reader.
if(TARGET quillora_web)
  quillora_add_fuzz(webclient_reply_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/webclient/reply_fuzz.cpp
    LIBS quillora_web
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/webclient/corpus)
endif()
