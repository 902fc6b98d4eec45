ardentix_fuzzer(docxtemplate SOURCES ${CMAKE_CURRENT_LIST_DIR}/docxtemplate.cpp
                LIBS ardentix_reports CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/docxtemplate)
target_include_directories(docxtemplate PRIVATE ${Qt5Gui_PRIVATE_INCLUDE_DIRS})
