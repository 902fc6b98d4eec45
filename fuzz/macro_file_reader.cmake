ardentix_fuzzer(macro_file_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/macro_file_reader.cpp
  LIBS ardentix_macros
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/macro_file_reader)
