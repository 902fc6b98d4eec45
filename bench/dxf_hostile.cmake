ardentix_bench(dxf_hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_hostile.cpp
               LIBS ardentix_measurement_tools)
