# The simulated instrument is a test target.
if(TARGET ardentix_siminstrument)
  ardentix_bench(terminal_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal_stream.cpp
                 LIBS ardentix_devicecontrol ardentix_siminstrument Qt5::Test)
endif()
