# Received voice payloads are outside input: every decoder, and codecLib's frame assembly.
if(TARGET voip_codecs)
  quillora_add_fuzz(codecs_decode_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/codecs/decode_fuzz.cpp
    LIBS voip_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/codecs/corpus)
  if(QUILLORA_FUZZ)
    # Writes the seed corpus from real encoder output: codecs_fuzz_seeds <corpus folder>
    add_executable(codecs_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/codecs/make_seeds.cpp)
    target_link_libraries(codecs_fuzz_seeds PRIVATE voip_codecs)
  endif()
endif()
