ardentix_bench(form_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_tools.cpp
               LIBS ardentix_measurement_tools)
