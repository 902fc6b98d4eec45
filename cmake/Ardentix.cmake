# Shared helpers for the project's targets.

set(ARDENTIX_WARNINGS -Wall -Wextra)

# lld links the many test programs several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ARDENTIX_HAVE_LLD)
if(ARDENTIX_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# ardentix_library(<name> [SOURCES <files>] [GLOB] LIBS <deps>)
# A static library of one subsystem folder. With GLOB the sources are the .cpp/.h
# files of the current folder (not its subfolders).
function(ardentix_library name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;LIBS" ${ARGN})
  set(srcs ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    list(APPEND srcs ${globbed})
  endif()
  if(NOT srcs)
    # A folder whose classes are still to come: its users link it already.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ARDENTIX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# ardentix_add_subdirectories([EXCLUDE <names>]): adds every direct subfolder that has a
# CMakeLists.txt, except the named ones.
function(ardentix_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(child_name ${child} NAME)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt
       AND NOT child_name IN_LIST ARG_EXCLUDE)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# ARDENTIX_SANITIZE: everything (program, tests, fuzz replays) built with AddressSanitizer
# and UndefinedBehaviorSanitizer. Any report ends the process with a failure, so a test
# run under CTest fails on it.
option(ARDENTIX_SANITIZE "Build with -fsanitize=address,undefined (for clang)" OFF)
if(ARDENTIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ARDENTIX_LIBFUZZER: the fuzz targets link clang's libFuzzer (see ardentix_fuzzer).
# Set here, before the precompiled headers are made: a file takes them only when both were
# compiled with the same sanitizers.
option(ARDENTIX_LIBFUZZER "Build fuzz targets with clang's libFuzzer" OFF)
if(ARDENTIX_LIBFUZZER)
  # The libraries under test need coverage too, or the fuzzer sees only its entry point.
  add_compile_options(-fsanitize=fuzzer-no-link,address)
  add_link_options(-fsanitize=address)
endif()

# ardentix_sanitizer_environment(<test>): the sanitizer settings of a test under
# ARDENTIX_SANITIZE; nothing otherwise.
function(ardentix_sanitizer_environment test)
  if(NOT ARDENTIX_SANITIZE)
    return()
  endif()
  # intercept_tls_get_addr=0: clang 14's runtime with glibc 2.36 now and then records a
  # bogus dynamic-TLS range for the main thread (begin near 0x3000), and the leak check at
  # exit crashes scanning it ("Tracer caught signal 11", about 1 run in 100). Without the
  # interception only the TLS of plugins loaded later goes unscanned.
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:halt_on_error=1:intercept_tls_get_addr=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endfunction()

# Precompiled Qt and plot headers: parsing them is most of each file's compile time. GCC
# takes a precompiled header only where the macros it was made with are defined alike, so
# the widget libraries share one and the tests another (the tests' QtTest macros differ).
option(ARDENTIX_PCH "Precompile the Qt and plot headers" ON)
if(ARDENTIX_PCH)
  # Says so when a file cannot take the precompiled headers and parses them again.
  list(APPEND ARDENTIX_WARNINGS -Winvalid-pch)
  get_target_property(ardentix_print_includes Qt5::PrintSupport INTERFACE_INCLUDE_DIRECTORIES)
  foreach(kind widgets tests)
    add_library(ardentix_pch_${kind} STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
    # qcustomplot.h includes QtPrintSupport; its macro stays out, as most users lack it.
    target_include_directories(ardentix_pch_${kind} PRIVATE ${ardentix_print_includes})
    target_link_libraries(ardentix_pch_${kind} PRIVATE Qt5::Widgets)
  endforeach()
  target_link_libraries(ardentix_pch_tests PRIVATE Qt5::Test)
  target_precompile_headers(ardentix_pch_widgets PRIVATE <QtWidgets> <qcustomplot.h>)
  target_precompile_headers(ardentix_pch_tests PRIVATE <QtWidgets> <QtTest> <qcustomplot.h>)
endif()

# ardentix_precompiled_headers(<target> widgets|tests): the target compiles with the shared
# precompiled headers of that kind (its Qt macros must include theirs).
function(ardentix_precompiled_headers target kind)
  if(ARDENTIX_PCH)
    target_precompile_headers(${target} REUSE_FROM ardentix_pch_${kind})
  endif()
endfunction()

# ardentix_skip_precompiled_mocs(<target>): the target's collected moc file compiles without
# the precompiled headers; a test's is nearly empty, and loading them would cost more.
function(ardentix_skip_precompiled_mocs target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# ardentix_test(<name> SOURCES <files> LIBS <deps>)
# A QtTest executable run by CTest offscreen, in a working directory and home
# folder of its own, so it never touches the user's settings, logs/ or non_linearity/.
function(ardentix_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ARDENTIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ardentix_testsupport Qt5::Test ${ARG_LIBS})
  ardentix_precompiled_headers(${name} tests)
  ardentix_skip_precompiled_mocs(${name})
  set(rundir ${CMAKE_BINARY_DIR}/testrun/${name})
  # Fresh folders each run: the test sees no leftovers of an earlier run.
  add_test(NAME ${name}
           COMMAND /bin/sh -c "rm -rf \"$1\" && mkdir -p \"$1/home\" \"$1/runtime\" && chmod 700 \"$1/runtime\" && cd \"$1\" && exec \"$2\""
                   sh ${rundir} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;HOME=${rundir}/home;XDG_DATA_HOME=${rundir}/home/.local/share;XDG_CONFIG_HOME=${rundir}/home/.config;XDG_RUNTIME_DIR=${rundir}/runtime")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
  ardentix_sanitizer_environment(${name})
endfunction()

# ardentix_fuzzer(<name> SOURCES <files> LIBS <deps> CORPUS <dir>)
# A libFuzzer target. The normal build links it to a replay main that runs the
# seed corpus once as an ordinary test; with ARDENTIX_LIBFUZZER (clang) it links
# -fsanitize=fuzzer instead. Every target takes the shared fuzz environment
# (fuzz/FuzzEnvironment.cpp), set up before the first input.
function(ardentix_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzEnvironment.cpp)
  list(APPEND ARG_LIBS ardentix_core)
  if(ARDENTIX_LIBFUZZER)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  target_compile_options(${name} PRIVATE ${ARDENTIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(NOT ARDENTIX_LIBFUZZER)
    set(rundir ${CMAKE_BINARY_DIR}/testrun/${name})
    file(MAKE_DIRECTORY ${rundir}/home)
    add_test(NAME ${name}_corpus
             COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${rundir}/home
                     ${CMAKE_COMMAND} -E chdir ${rundir} $<TARGET_FILE:${name}> ${ARG_CORPUS})
    ardentix_sanitizer_environment(${name}_corpus)
  endif()
endfunction()

# ardentix_tests_in_folder(LIBS <deps>): one test per tst_*.cpp of the current folder,
# named after the file, each linked with the given libraries.
function(ardentix_tests_in_folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  list(SORT tests)
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    if(ARG_TIMEOUT)
      ardentix_test(${name} SOURCES ${t} LIBS ${ARG_LIBS} TIMEOUT ${ARG_TIMEOUT})
    else()
      ardentix_test(${name} SOURCES ${t} LIBS ${ARG_LIBS})
    endif()
  endforeach()
endfunction()
