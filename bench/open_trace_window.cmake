# The dialog answering helper lives with the test fixtures.
if(TARGET ardentix_testsupport)
  ardentix_bench(open_trace_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_trace_window.cpp
                 LIBS ardentix_mainwindow ardentix_testsupport Qt5::Test)
endif()
