# The skinned controls driven from outside, as a user would: the gallery, a program of the
# tests' own hosting every control and drawn from the dialer's resources, and the tests that
# click, type, listen to it and read its pixels.
if(TARGET quillora_controls AND TARGET quillora_resources AND TARGET ui_driver
   AND TARGET voip_engine_core)
  enable_language(RC)
  set(_gallery ${CMAKE_CURRENT_LIST_DIR}/controls/gallery)
  # The dialog itself, shared with the repaint benchmark.
  add_library(skin_gallery_dialog OBJECT ${_gallery}/Gallery.cpp ${_gallery}/gallery.rc)
  target_include_directories(skin_gallery_dialog PUBLIC ${_gallery} ${CMAKE_SOURCE_DIR}/UI/res)
  # The number field wired to the application's key presses, as in the main window.
  target_link_libraries(skin_gallery_dialog PUBLIC quillora_controls quillora_ui_win)

  add_executable(skin_gallery WIN32 ${_gallery}/gallery_main.cpp
                 ${CMAKE_SOURCE_DIR}/tests/UI/calls/FakeCallEngine.cpp)
  target_include_directories(skin_gallery PRIVATE ${CMAKE_SOURCE_DIR}/tests/UI/calls ${CMAKE_SOURCE_DIR}/tests/UI/web
                             ${CMAKE_SOURCE_DIR}/voip/engine ${CMAKE_SOURCE_DIR}/voip/iax2)
  target_link_libraries(skin_gallery PRIVATE skin_gallery_dialog quillora_resources)

  quillora_add_gtest(controls_window_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls/controls_window_test.cpp
    LIBS ui_driver quillora_resources
    LABELS "e2e;window"
    ENV QUILLORA_SKIN_GALLERY=$<TARGET_FILE:skin_gallery>
        QUILLORA_PLAYBACK_FILE=${CMAKE_BINARY_DIR}/controls-window-playback.raw
    DESKTOP
    TIMEOUT 900)
  target_include_directories(controls_window_tests PRIVATE ${_gallery})
  add_dependencies(controls_window_tests skin_gallery)
endif()
