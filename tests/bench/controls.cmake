# A full repaint of the window tests' gallery (every skinned control) under Wine: a program
# that prints its figures, built in the win64 flavour (Google Benchmark is the native bench
# flavour's). Run by hand: tools/wine-run build/win64/skin_repaint_bench.exe [repaints]
if(TARGET skin_gallery_dialog)
  add_executable(skin_repaint_bench ${CMAKE_CURRENT_LIST_DIR}/controls/repaint_bench.cpp
                 ${CMAKE_SOURCE_DIR}/tests/UI/calls/FakeCallEngine.cpp)
  target_include_directories(skin_repaint_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/UI/calls
                             ${CMAKE_SOURCE_DIR}/voip/engine ${CMAKE_SOURCE_DIR}/voip/iax2)
  target_link_libraries(skin_repaint_bench PRIVATE skin_gallery_dialog quillora_resources ui_driver)
endif()
