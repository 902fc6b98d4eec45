ardentix_fuzzer(trace_file_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_file_reader.cpp
  LIBS ardentix_dataproviders
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/trace_file_reader)
