ardentix_fuzzer(device_detector SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_detector.cpp
                LIBS ardentix_device CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/device_detector)
target_include_directories(device_detector PRIVATE ${CMAKE_CURRENT_LIST_DIR})
