ardentix_bench(trace_file_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_file_read.cpp LIBS ardentix_dataproviders)
