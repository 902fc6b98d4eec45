ardentix_fuzzer(trace_file_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_file_reader.cpp
  LIBS ardentix_dataproviders
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/trace_file_reader)
# Shares the choice of trace class and the value comparison with the reader's tests.
target_include_directories(trace_file_reader PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/dataproviders)
