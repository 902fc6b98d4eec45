# TraceParamsCalculator::calculateAllParams with every parameter enabled, against one run
# of Algos::gaussFilter over the same profile, side by side in one run.
if(TARGET ardentix_algos_traceparams)
  ardentix_bench(bench_params_calculator SOURCES ${CMAKE_CURRENT_LIST_DIR}/params_calculator.cpp
                 LIBS ardentix_algos_traceparams)
endif()
