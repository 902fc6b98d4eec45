# The streams come from the simulated instrument's message builders (a test target).
if(TARGET ardentix_siminstrument)
  ardentix_bench(parsers SOURCES ${CMAKE_CURRENT_LIST_DIR}/parsers.cpp LIBS ardentix_device ardentix_siminstrument)
endif()
