# Engine figures (idle share against the floor of a 5-ms pass, G.729A call cost against the
# codec's own and against a skeleton of the design, capture-to-socket latency); run with the
# IAX2 test server around it:
#   python3 tools/iax2_server/with_server.py --account 1001:1234 -- <build>/engine_bench
if(TARGET voip_engine_core AND TARGET voip_iax2)
  quillora_add_bench(engine_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/engine_bench.cpp
    LIBS voip_engine_core voip_iax2)
endif()
