ardentix_bench(dxf_drawing SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_drawing.cpp LIBS ardentix_measurement_tools)
