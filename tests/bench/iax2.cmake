# The stack's cost per voice frame against the system calls that carry it.
if(TARGET voip_iax2)
  quillora_add_bench(iax2_stack_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/iax2/stack_bench.cpp
    LIBS voip_iax2)
endif()
