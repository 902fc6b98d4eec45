ardentix_fuzzer(dxf_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_reader.cpp
                LIBS ardentix_measurement_tools CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/dxf_reader)
