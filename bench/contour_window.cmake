# The measurement doubles are a test target.
if(TARGET ardentix_measurement_doubles)
  ardentix_bench(contour_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/contour_window.cpp
                 LIBS ardentix_analysis ardentix_measurement_doubles)
endif()
