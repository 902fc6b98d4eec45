# The road through the whole program on the simulated instrument is a test fixture.
if(TARGET ardentix_siminstrument AND TARGET ardentix_testsupport)
  ardentix_bench(macro_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/macro_start.cpp
                 LIBS ardentix_mainwindow ardentix_siminstrument ardentix_testsupport Qt5::Test)
  target_include_directories(macro_start PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e)
endif()
