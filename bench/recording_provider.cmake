# The simulated instrument and its quiet device are test fixtures.
if(TARGET ardentix_siminstrument)
  ardentix_bench(recording_provider SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording_provider.cpp
                 LIBS ardentix_device ardentix_siminstrument Qt5::Test)
  target_include_directories(recording_provider PRIVATE ${PROJECT_SOURCE_DIR}/tests/device)
endif()
