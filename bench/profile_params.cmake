ardentix_bench(profile_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_params.cpp LIBS ardentix_algos)
