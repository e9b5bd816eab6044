# The driver of the walk through the dialer that tools/run-dialer makes without a display
# (signing in with the demo account, a call to the echo number, screenshots).
if(TARGET quilloraMain AND TARGET ui_driver)
  add_executable(dialer_walkthrough ${CMAKE_SOURCE_DIR}/tools/run_dialer/walkthrough.cpp)
  target_include_directories(dialer_walkthrough PRIVATE ${CMAKE_SOURCE_DIR}/UI/res)
  target_link_libraries(dialer_walkthrough PRIVATE ui_driver psapi)
  add_dependencies(dialer_walkthrough quilloraMain)
endif()
