ardentix_bench(device_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_status.cpp LIBS ardentix_device)
