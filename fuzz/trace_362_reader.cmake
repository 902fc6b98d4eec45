ardentix_fuzzer(trace_362_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_362_reader.cpp
  LIBS ardentix_dataproviders
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/trace_362_reader)
target_include_directories(trace_362_reader PRIVATE ${CMAKE_CURRENT_LIST_DIR})
