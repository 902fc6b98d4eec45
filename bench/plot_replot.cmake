ardentix_bench(plot_replot SOURCES ${CMAKE_CURRENT_LIST_DIR}/plot_replot.cpp LIBS ardentix_plot)
