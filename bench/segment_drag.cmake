ardentix_bench(segment_drag SOURCES ${CMAKE_CURRENT_LIST_DIR}/segment_drag.cpp LIBS ardentix_measurements)
