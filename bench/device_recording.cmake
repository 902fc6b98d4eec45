# The simulated instrument is a test target.
if(TARGET ardentix_siminstrument)
  ardentix_bench(device_recording SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_recording.cpp
                 LIBS ardentix_device ardentix_siminstrument Qt5::Test)
endif()
