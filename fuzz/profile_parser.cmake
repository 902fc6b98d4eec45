ardentix_fuzzer(profile_parser SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_parser.cpp
                LIBS ardentix_device CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/profile_parser)
target_include_directories(profile_parser PRIVATE ${CMAKE_CURRENT_LIST_DIR})
