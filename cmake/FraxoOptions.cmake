# Build flavour shared by every target of the project.
#
# Release keeps assertions (no NDEBUG) so that the test suite checks the
# invariants the code asserts, while still running at -O2.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g0" CACHE STRING "Release flags (assertions kept)" FORCE)

option(FRAXO_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(FRAXO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets under tests/fuzz: libFuzzer programs built with clang, every library
# instrumented for coverage (fuzzer-no-link) and checked by the address and undefined-behaviour
# sanitizers.  A build of its own, for example:
#   cmake -S . -B build-fuzz -G Ninja -DFRAXO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14
option(FRAXO_FUZZ "Build the libFuzzer targets with clang, address and undefined-behaviour sanitizers" OFF)
if(FRAXO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FRAXO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Line tables give the sanitizers' reports their file and line at little build cost.  Clang 14
  # leaves sized deallocation off by default (GCC has it on from C++14): the flat-joint rings
  # free their aligned blocks with the sized aligned operator delete.
  add_compile_options(-fsized-deallocation)
  add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer
                      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# No path of the machine that built the programs goes into them: file names in __FILE__ and in
# debug information are relative to the source root (generated sources to the build folder,
# named "build/"), and the compiler's working folder, the build folder, is ".", wherever the
# build folder lies.  The compiler takes the last map that fits a name, so the build folder's
# maps come after the source root's, which they win over where the build folder lies inside
# the source root.  The cache (CCACHE_BASEDIR at the source root, scripts/env.sh) hands the
# compiler the source root's files by names relative to the build folder ("../solver/..." or
# "../../src/solver/..."): that relative name is mapped as well.  Objects made in two build
# folders thus hold the same names, and an object the cache keeps for one is right for the other.
set(fraxo_prefix_maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
file(RELATIVE_PATH fraxo_source_from_build "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" fraxo_source_from_build "${fraxo_source_from_build}")
if(fraxo_source_from_build)
  list(APPEND fraxo_prefix_maps "-ffile-prefix-map=${fraxo_source_from_build}/=")
endif()
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  list(APPEND fraxo_prefix_maps "-ffile-prefix-map=${PROJECT_BINARY_DIR}=."
                                "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/")
endif()
add_compile_options(${fraxo_prefix_maps})
# moc's files in the build folder include the header they were made from by its name below an
# include folder ("kernel/kernel.h"), not by a path from the build folder back into the tree,
# which from a build folder outside the tree runs through the folders of the machine
# ("../../../../../work/tree/kernel/kernel/kernel.h") where no map can reach it.
set(CMAKE_AUTOMOC_PATH_PREFIX ON)

# A prefetch for writing (__builtin_prefetch(p, 1)) asks for the line to own it, so that the
# store after it need not first take the line from the other cores that read it; without
# PREFETCHW the compiler gives a prefetch for reading instead.  Every x86-64 processor decodes
# the instruction (older ones take it as a no-op), and it changes no result.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_compile_options(-mprfchw)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # The launcher keeps precompiled headers of the project's own headers out of the cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/compiler-launcher.sh")
endif()

# The libraries are unity builds as well: a fresh build compiles their sources in batches of 8,
# which parses the Qt and standard headers they share once per batch.  Their file-local
# helpers therefore carry names of their own (or come from a shared header) across each
# library.  Switch it off (-DFRAXO_UNITY_LIBS=OFF) to rebuild a single source quickly while
# working on it.
option(FRAXO_UNITY_LIBS "Compile each library's sources in batches (unity build)" ON)
# A library's replacement of the global operator new and delete (globalnew.cpp) stays a source
# of its own: in a batch, its callers there would inline the replacement delete, while their
# allocations may come from another library's or the sanitizer's operator new.
function(fraxo_unity_library target)
  if(FRAXO_UNITY_LIBS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(source MATCHES "(^|/)globalnew\\.cpp$")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# fraxo_add_test(NAME <name> LABEL <unit|mpi|gui|slow> SOURCES ... LIBS ... [NP <n>...]
#                [PCH <header>...] [TIMEOUT <s>] [XVFB])
# Registers one GoogleTest program with CTest.  MPI tests run under mpirun: one program,
# registered once per process count ("<name>_np<n>") so that it is compiled only once.
# GUI tests, and any test marked XVFB (a slow one that opens windows), run under a private
# X server.  Every test gets FRAXO_TEST_PLUGINS, the folder of the tests' own plug-ins.  Every test program precompiles GoogleTest, the Qt core containers and the
# standard headers that nearly every test includes (parsing them is most of a test file's
# compile time); PCH adds headers of the library under test.
#
# Test programs are unity builds by default: their sources share most of their headers, and
# parsing those headers once per batch of files rather than once per file halves the compile
# time of the test programs.  Switch it off (-DFRAXO_UNITY_TESTS=OFF) to rebuild a single test
# file quickly while working on it.
option(FRAXO_UNITY_TESTS "Compile each test program's sources in batches (unity build)" ON)
set(FRAXO_UNITY_BATCH 8 CACHE STRING "Test sources per unity batch")
# The GUI tests of one build tree look for free X displays from this number up; two trees whose
# tests run at the same time take bases far apart, so that their servers never race for one.
set(FRAXO_TEST_DISPLAY_BASE 100 CACHE STRING "First X display number the GUI tests try")
set(FRAXO_TEST_PCH <gtest/gtest.h> <QString> <QStringList> <QList> <QVector> <QMap> <QByteArray>
    <vector> <string> <map> <set> <memory> <functional> <algorithm> <cmath> <sstream>)

# A compiled header from GCC is a dump of the compiler's memory, well over 100 MB for the
# headers above; one for each test program took 6 GB of a fresh build.  Test programs that
# precompile the same list of headers therefore share one compiled header, made by an object
# library of its own that compiles nothing else: it takes the usage requirements of Qt's core
# and GoogleTest for the common list, and those of the first program's libraries for a list
# with headers of a library under test.  The definitions the programs add of their own
# (FRAXO_CONS_PROGRAM, QT_TESTCASE_BUILDDIR and the like) appear in none of these headers, so
# GCC takes the shared header for each of them; were one not valid, -Winvalid-pch would say so
# and the compiler would read the headers instead.  Under another compiler (clang, in the
# fuzz build) each program keeps a compiled header of its own, as only GCC's acceptance of
# the programs' differing definitions is known here.
function(fraxo_test_pch target extra_pch libs)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${FRAXO_TEST_PCH} ${extra_pch})
    return()
  endif()
  string(SHA1 key "${FRAXO_TEST_PCH};${extra_pch}")
  string(SUBSTRING "${key}" 0 12 key)
  get_property(holder GLOBAL PROPERTY FRAXO_TEST_PCH_HOLDER_${key})
  if(NOT holder)
    set(holder fraxo_test_pch_${key})
    add_library(${holder} OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pchholder.cpp)
    if(extra_pch)
      target_link_libraries(${holder} PRIVATE ${libs} GTest::gtest)
    else()
      target_link_libraries(${holder} PRIVATE Qt6::Core GTest::gtest)
    endif()
    target_compile_definitions(${holder} PRIVATE FRAXO_TESTING=1)
    target_compile_options(${holder} PRIVATE $<$<CONFIG:Release>:-O1>)
    target_precompile_headers(${holder} PRIVATE ${FRAXO_TEST_PCH} ${extra_pch})
    set_property(GLOBAL PROPERTY FRAXO_TEST_PCH_HOLDER_${key} ${holder})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# The display number the next GUI test program starts looking from: each program has ten of
# its own.
function(fraxo_next_test_display out)
  get_property(display GLOBAL PROPERTY FRAXO_NEXT_TEST_DISPLAY)
  if(NOT display)
    set(display ${FRAXO_TEST_DISPLAY_BASE})
  endif()
  math(EXPR next "${display} + 10")
  set_property(GLOBAL PROPERTY FRAXO_NEXT_TEST_DISPLAY ${next})
  set(${out} ${display} PARENT_SCOPE)
endfunction()

# Registers the test NAME that runs the GUI test program PROGRAM under a private X server of
# the given SCREEN (xvfb-run's default of 1280x1024x24 when none), with the environment
# variables ENV (NAME=value each) besides its own home folder.
function(fraxo_add_xvfb_test)
  cmake_parse_arguments(T "" "NAME;PROGRAM;LABEL;TIMEOUT;SCREEN" "ENV" ${ARGN})
  find_program(XVFB_RUN xvfb-run REQUIRED)
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024x24)
  endif()
  # GUI test programs run side by side: each looks for a free X display from a number of its
  # own, so that two servers starting at once do not take the same one, and keeps its
  # test-mode settings in a home folder of its own.
  fraxo_next_test_display(display)
  set(home ${CMAKE_BINARY_DIR}/test-homes/${T_NAME})
  file(MAKE_DIRECTORY ${home})
  # The server keeps running when its last client leaves (-noreset): a server that resets
  # then refuses the clients that connect meanwhile, and on a loaded machine a program a test
  # starts after the one before it ended often comes in during the reset.
  add_test(NAME ${T_NAME} COMMAND ${XVFB_RUN} -a -n ${display} -s "-screen 0 ${T_SCREEN} -noreset"
                                  $<TARGET_FILE:${T_PROGRAM}>)
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "HOME=${home}" LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT ${T_ENV})
  endif()
  # The tests' own plug-ins, for the programs a test runs or drives in its own process.
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "FRAXO_TEST_PLUGINS=${FRAXO_TEST_PLUGIN_ROOT}")
endfunction()

function(fraxo_add_test)
  cmake_parse_arguments(T "XVFB" "NAME;LABEL;TIMEOUT;SCREEN" "SOURCES;LIBS;NP;PCH;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  target_compile_definitions(${T_NAME} PRIVATE FRAXO_TESTING=1)
  fraxo_test_pch(${T_NAME} "${T_PCH}" "${T_LIBS}")
  # The test programs' own code (fixtures, checks, the calls into the libraries) is not where
  # a test spends its time: -O1 compiles it in two thirds of the time of -O2, while the
  # libraries it drives keep -O2.
  target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(FRAXO_UNITY_TESTS)
    set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FRAXO_UNITY_BATCH})
  endif()
  if(T_LABEL STREQUAL "mpi")
    if(NOT T_NP)
      set(T_NP 2)
    endif()
    foreach(np ${T_NP})
      add_test(NAME ${T_NAME}_np${np}
               COMMAND ${MPIEXEC_EXECUTABLE} --oversubscribe ${MPIEXEC_NUMPROC_FLAG} ${np}
                       $<TARGET_FILE:${T_NAME}>)
      set_tests_properties(${T_NAME}_np${np} PROPERTIES
        ENVIRONMENT "OMPI_ALLOW_RUN_AS_ROOT=1;OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1;OMPI_MCA_rmaps_base_oversubscribe=1;OMPI_MCA_mpi_yield_when_idle=1;FRAXO_TEST_PLUGINS=${FRAXO_TEST_PLUGIN_ROOT}"
        PROCESSORS ${np} LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
    endforeach()
    return()
  elseif(T_LABEL STREQUAL "gui" OR T_XVFB)
    fraxo_add_xvfb_test(NAME ${T_NAME} PROGRAM ${T_NAME} LABEL ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                        SCREEN "${T_SCREEN}" ENV ${T_ENV})
    return()
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "FRAXO_TEST_PLUGINS=${FRAXO_TEST_PLUGIN_ROOT}")
endfunction()
