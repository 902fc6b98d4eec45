ardentix_bench(trace_fill SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_fill.cpp LIBS ardentix_traces)
