# Datagrams from the network into the stack's receive path.
if(TARGET voip_iax2)
  quillora_add_fuzz(iax2_receive_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/iax2/receive_fuzz.cpp
    LIBS voip_iax2
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/iax2/corpus)
endif()
