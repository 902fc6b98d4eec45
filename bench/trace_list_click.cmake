ardentix_bench(trace_list_click SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_list_click.cpp LIBS ardentix_analysis)
