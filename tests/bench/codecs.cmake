# Each codec wrapper against the bare library calls it makes, one 20-ms frame encoded and
# decoded per iteration; prints the wrapper/bare ratios at the end of the run.
if(TARGET voip_codecs)
  quillora_add_bench(codecs_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/codecs/codecs_bench.cpp
    LIBS voip_codecs)
endif()
