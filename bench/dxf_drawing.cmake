ardentix_bench(dxf_drawing SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_drawing.cpp
               LIBS ardentix_analysis ardentix_measurement_tools Qt5::Test)
