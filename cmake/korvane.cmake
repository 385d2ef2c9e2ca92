# Build helpers shared by every subsystem folder.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)

# The sanitizer build is configured through a link to the checkout
# (scripts/build), whose path has one length for every checkout. The compiler
# is given the link's paths, but takes its working folder (the debug
# information's compilation folder, and any path it makes absolute) from the
# system, which gives the checkout's real path: that path is written as the
# link's, so no path of the checkout's own length reaches the executables, and
# the debugger and the sanitizers' reports name files that open (through the
# link).
if(KORVANE_SANITIZE)
  file(REAL_PATH "${CMAKE_SOURCE_DIR}" korvane_real_source)
  if(NOT korvane_real_source STREQUAL CMAKE_SOURCE_DIR)
    add_compile_options("-ffile-prefix-map=${korvane_real_source}=${CMAKE_SOURCE_DIR}")
  endif()
endif()

# korvane_pkg(<module>): imported target pkg::<module> for a pkg-config module.
function(korvane_pkg module)
  if(NOT TARGET pkg::${module})
    string(MAKE_C_IDENTIFIER "KV_PKG_${module}" var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    add_library(pkg::${module} ALIAS PkgConfig::${var})
  endif()
endfunction()

option(KORVANE_UNITY "Compile each library and test executable in unity batches" ON)
# Test files compile in less time the more of them a batch joins: sixteen in
# about a fifth less than eight (three test folders, under the sanitizers), and
# all of an executable's in one batch (0) in about a tenth less than sixteen
# (every test object under the sanitizers). The largest, the program sessions',
# takes about 25 s.
set(KORVANE_UNITY_BATCH 0 CACHE STRING "Files per unity batch of a test executable (0: all in one)")
# Library files include less than test files and parse the same headers, so
# larger batches save more of their time (0: a library's files all in one).
# Every library with seven jobs, the cache off: batches of 32 took 4 % less
# processor time than 16 under the sanitizers (1,128 against 1,177 s) and 8 %
# less with g++ (604 against 656 s). One batch a library saved 3 % more under
# the sanitizers, but 32 keeps a library that grows in batches that compile
# side by side. The largest, kv_view's first, takes about a minute under the
# sanitizers.
set(KORVANE_UNITY_LIB_BATCH 32 CACHE STRING "Files per unity batch of a library")
# Targets compiled file by file because some of their file-local names
# clash when their files are joined; one target a line, removed once renamed
# (none today).
set(KORVANE_UNITY_OFF)

# korvane_unity(<target>): joins the target's files into unity batches unless
# it is listed in KORVANE_UNITY_OFF. File-local names (static functions,
# anonymous-namespace names, macros) must not clash between files of a target.
function(korvane_unity target)
  if(KORVANE_UNITY AND NOT target IN_LIST KORVANE_UNITY_OFF)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      set(batch ${KORVANE_UNITY_LIB_BATCH})
    else()
      set(batch ${KORVANE_UNITY_BATCH})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch}
                                               UNITY_BUILD_MODE BATCH)
    # A batch includes its .cpp files, so g++ takes each file's anonymous
    # namespace for a header's and warns of every class with a member or base
    # from it; within one batch that linkage is what the file meant.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# korvane_library(<name> [DEPS targets...] [PKG pkg-config modules...] [PRIVATE_PKG ...] [LIBS libs...])
# One static library of every .cpp file in the calling folder. DEPS and PKG are
# public (their headers reach users); PRIVATE_PKG stays inside the library.
function(korvane_library name)
  cmake_parse_arguments(A "" "" "DEPS;PKG;PRIVATE_PKG;LIBS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY KORVANE_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
  korvane_unity(${name})
  foreach(m IN LISTS A_PKG)
    korvane_pkg(${m})
    target_link_libraries(${name} PUBLIC pkg::${m})
  endforeach()
  foreach(m IN LISTS A_PRIVATE_PKG)
    korvane_pkg(${m})
    target_link_libraries(${name} PRIVATE pkg::${m})
  endforeach()
endfunction()

option(KORVANE_PCH "Precompile GoogleTest and the common standard headers once for all test executables" ON)
# First: code that includes pl_stdExtern.h must meet it before any use of
# std::string.
set(KORVANE_TEST_PCH <platform/core/pl_stdExtern.h> <gtest/gtest.h> <algorithm> <cstdint> <cstring>
    <filesystem> <functional> <map> <memory> <string> <vector>)

# korvane_test_flags(<target>): the compile options of test code. Test code is
# mostly assertions and is compiled at -O0 in every build (g++ takes about 40 %
# less time than at -O1; the tests run a few per cent slower); the libraries
# under test keep their build's optimisation, so the release tests still check
# the optimised program. PCH: the target uses the shared precompiled header,
# which includes platform/core/pl_stdExtern.h; otherwise each file includes it
# first.
function(korvane_test_flags target)
  cmake_parse_arguments(A "PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${KORVANE_TEST_OPT})
  if(NOT (A_PCH AND KORVANE_PCH))
    korvane_std_extern(${target})
  endif()
  target_link_libraries(${target} PRIVATE kv_platform_core)
  # clang writes the time into a precompiled header, which would make it and
  # every file using it miss the compiler cache on each build.
  if(KORVANE_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()
set(KORVANE_TEST_OPT -O0 CACHE STRING "Optimisation of test code (the libraries keep the build type's)")

# korvane_std_extern(<target>): the target's files call the libraries' copies of
# std::string's member functions (platform/core/pl_stdExtern.h) instead of
# making their own; for code compiled without optimisation.
function(korvane_std_extern target)
  target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/platform/core/pl_stdExtern.h")
endfunction()

# korvane_test_pch(<group> <out-var> [PKG modules...]): the target that owns the
# precompiled header of the test executables of <group>, made on first use. The
# executables reuse it instead of each precompiling the same headers (about 5 s
# of g++ each). g++ takes a precompiled header only when every macro it has seen
# is defined alike, and SDL's flags define _REENTRANT (which <features.h> reads),
# so the tests that use SDL share a header of their own.
function(korvane_test_pch group out)
  cmake_parse_arguments(A "" "" "PKG" ${ARGN})
  set(owner kv_testpch_${group})
  if(NOT TARGET ${owner})
    set(src ${CMAKE_BINARY_DIR}/tests/kv_testpch.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// Owns the precompiled header that the test executables reuse.\n")
    endif()
    add_library(${owner} OBJECT ${src})
    target_link_libraries(${owner} PRIVATE kv_testmain)
    foreach(m IN LISTS A_PKG)
      korvane_pkg(${m})
      target_link_libraries(${owner} PRIVATE pkg::${m})
    endforeach()
    korvane_test_flags(${owner} PCH)
    target_precompile_headers(${owner} PRIVATE ${KORVANE_TEST_PCH})
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# korvane_test(<name> [DEPS targets...] [PKG modules...] [LIBS libs...])
# One GoogleTest executable test_<name> of every .cpp file in the calling folder,
# registered with CTest. The shared test main gives each run a fresh home folder.
# EACH: every test in a process of its own (an executable that replaces global
# functions such as the allocator); otherwise one process a suite (see
# cmake/korvane_suites.cmake).
# The suites whose tests each take a process of their own: the parents of the
# real-X-server runs and the tests that start the program.
set(KORVANE_OWN_PROCESS_SUITES "^(Xvfb|Program|EndToEnd|StartupProcess)"
    CACHE STRING "Suites whose tests each run in a process of their own")
# The tests that run alone: the one long session of the whole program, whose
# key presses and screen grabs lose their order while other program sessions
# load the machine.
set(KORVANE_SERIAL_TESTS "^ProgramMustShow[.]"
    CACHE STRING "Tests that run with no other test beside them")
function(korvane_test name)
  cmake_parse_arguments(A "EACH" "TIMEOUT" "DEPS;PKG;LIBS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE kv_testmain ${A_DEPS} ${A_LIBS})
  korvane_unity(test_${name})
  korvane_test_flags(test_${name} PCH)
  if(KORVANE_PCH)
    if("sdl2" IN_LIST A_PKG)
      korvane_test_pch(sdl2 owner PKG sdl2)
    else()
      korvane_test_pch(plain owner)
    endif()
    target_precompile_headers(test_${name} REUSE_FROM ${owner})
  endif()
  foreach(m IN LISTS A_PKG)
    korvane_pkg(${m})
    target_link_libraries(test_${name} PRIVATE pkg::${m})
  endforeach()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  # The tests are listed when ctest runs (the executable may be newer than the
  # build's configuration) and registered a suite a process.
  if(A_EACH)
    set(each TRUE)
  else()
    set(each FALSE)
  endif()
  set(include ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
"set(KV_EXE \"$<TARGET_FILE:test_${name}>\")
set(KV_DIR \"${CMAKE_CURRENT_SOURCE_DIR}\")
set(KV_TIMEOUT ${A_TIMEOUT})
set(KV_OWN \"${KORVANE_OWN_PROCESS_SUITES}\")
set(KV_EACH ${each})
set(KV_SERIAL \"${KORVANE_SERIAL_TESTS}\")
set(KV_LIST \"${CMAKE_CURRENT_BINARY_DIR}/test_${name}_list.txt\")
include(\"${CMAKE_SOURCE_DIR}/cmake/korvane_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# korvane_bench(<name> SOURCES files... [DEPS targets...] [PKG modules...] [LIBS libs...])
function(korvane_bench name)
  cmake_parse_arguments(A "" "" "DEPS;PKG;LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(NOT KORVANE_BENCH_IN_ALL)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${A_LIBS})
  foreach(m IN LISTS A_PKG)
    korvane_pkg(${m})
    target_link_libraries(${name} PRIVATE pkg::${m})
  endforeach()
endfunction()

# korvane_fuzz_coverage(): gives the fuzzer's coverage (-fsanitize=fuzzer-no-link)
# to every fuzz target (made by korvane_fuzz, which lists it in the global
# property KORVANE_FUZZ_TARGETS) and to every library of this project that one
# links, directly or through other libraries. Called once, after the fuzz
# targets are made.
set(KORVANE_UNFUZZED_OPT "" CACHE STRING "Extra compile options of the libraries no fuzz target links")
function(korvane_fuzz_coverage)
  get_property(todo GLOBAL PROPERTY KORVANE_FUZZ_TARGETS)
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      list(APPEND todo ${real})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set_property(TARGET ${t} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
    get_target_property(deps ${t} LINK_LIBRARIES)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  # The libraries no fuzz target links are compiled with KORVANE_UNFUZZED_OPT
  # (scripts/build asan: -O0, where the sanitizers check as much and compile in a
  # third of the time; only the fuzz targets need the speed of -O1).
  if(KORVANE_UNFUZZED_OPT)
    get_property(libs GLOBAL PROPERTY KORVANE_LIBRARIES)
    foreach(lib IN LISTS libs)
      if(NOT lib IN_LIST seen)
        target_compile_options(${lib} PRIVATE ${KORVANE_UNFUZZED_OPT})
        korvane_std_extern(${lib})
      endif()
    endforeach()
  endif()
endfunction()
