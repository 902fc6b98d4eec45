ardentix_bench(tool_drag SOURCES ${CMAKE_CURRENT_LIST_DIR}/tool_drag.cpp
               LIBS ardentix_measurements_manager ardentix_measurement_doubles)
