ardentix_fuzzer(contour_parser SOURCES ${CMAKE_CURRENT_LIST_DIR}/contour_parser.cpp
                LIBS ardentix_device CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/contour_parser)
target_include_directories(contour_parser PRIVATE ${CMAKE_CURRENT_LIST_DIR})
