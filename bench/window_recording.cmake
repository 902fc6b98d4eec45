# The simulated instrument is a test target.
if(TARGET ardentix_siminstrument)
  ardentix_bench(window_recording SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_recording.cpp
                 LIBS ardentix_mainwindow ardentix_siminstrument Qt5::Test)
endif()
