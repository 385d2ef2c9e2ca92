# Build helpers shared by every subsystem folder.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)

# korvane_pkg(<module>): imported target pkg::<module> for a pkg-config module.
function(korvane_pkg module)
  if(NOT TARGET pkg::${module})
    string(MAKE_C_IDENTIFIER "KV_PKG_${module}" var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    add_library(pkg::${module} ALIAS PkgConfig::${var})
  endif()
endfunction()

option(KORVANE_UNITY "Compile each library and test executable in unity batches of about 8 files" ON)
set(KORVANE_UNITY_BATCH 8)
# Targets compiled file by file because some of their file-local names
# clash when their files are joined; one target a line, removed once renamed
# (none today).
set(KORVANE_UNITY_OFF)

# korvane_unity(<target>): joins the target's files into unity batches unless
# it is listed in KORVANE_UNITY_OFF. File-local names (static functions,
# anonymous-namespace names, macros) must not clash between files of a target.
function(korvane_unity target)
  if(KORVANE_UNITY AND NOT target IN_LIST KORVANE_UNITY_OFF)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH}
                                               UNITY_BUILD_MODE BATCH)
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

option(KORVANE_PCH "Precompile GoogleTest and the common standard headers for each test executable" ON)
set(KORVANE_TEST_PCH <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem> <functional> <map>
    <memory> <string> <vector>)

# korvane_test(<name> [DEPS targets...] [PKG modules...] [LIBS libs...])
# One GoogleTest executable test_<name> of every .cpp file in the calling folder,
# registered with CTest. The shared test main gives each run a fresh home folder.
function(korvane_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS;PKG;LIBS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE kv_testmain ${A_DEPS} ${A_LIBS})
  korvane_unity(test_${name})
  # Test code is mostly assertions: it is compiled at -O1 in the optimised
  # builds (about half the time of -O2) and at -O0 in the sanitizer build (less
  # than half the time of -O1 there); the libraries under test keep their own
  # optimisation. GoogleTest and the common standard headers are parsed once per
  # executable.
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(test_${name} PRIVATE -O1)
  elseif(KORVANE_SANITIZE)
    target_compile_options(test_${name} PRIVATE -O0)
  endif()
  if(KORVANE_PCH)
    target_precompile_headers(test_${name} PRIVATE ${KORVANE_TEST_PCH})
    # clang writes the time into a precompiled header, which would make it and
    # every file using it miss the compiler cache on each build.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(test_${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
  foreach(m IN LISTS A_PKG)
    korvane_pkg(${m})
    target_link_libraries(test_${name} PRIVATE pkg::${m})
  endforeach()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# korvane_bench(<name> SOURCES files... [DEPS targets...] [PKG modules...] [LIBS libs...])
function(korvane_bench name)
  cmake_parse_arguments(A "" "" "DEPS;PKG;LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${A_LIBS})
  foreach(m IN LISTS A_PKG)
    korvane_pkg(${m})
    target_link_libraries(${name} PRIVATE pkg::${m})
  endforeach()
endfunction()
