# The simulated instrument is a test target.
if(TARGET ardentix_siminstrument)
  ardentix_bench(profile_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_window.cpp
                 LIBS ardentix_analysis ardentix_siminstrument Qt5::Test)
endif()
