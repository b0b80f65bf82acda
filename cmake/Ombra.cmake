# Build conventions shared by every module of the tree.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)

# No mingw runtime DLL beside our modules: -static for DLLs too, since
# -static-libgcc -static-libstdc++ alone still import libwinpthread-1.dll.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -static -static-libgcc -static-libstdc++")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -static -static-libgcc -static-libstdc++")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")

# Every module and test program lands in one folder, so DLLs are found beside
# the programs that load them.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Modules are named as the system names them (CLIENTLIB.DLL, not libclientlib.dll).
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "lib")

set(OMBRA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(OMBRA_SCRIPTS ${CMAKE_SOURCE_DIR}/scripts)

enable_testing()

# GoogleTest from Debian's source package, built with the cross toolchain.
if(NOT TARGET gtest)
  set(OMBRA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${OMBRA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
endif()

# One wineserver for the whole run: started before the first test, stopped after the last.
add_test(NAME wineserver-start COMMAND ${OMBRA_SCRIPTS}/wineserver-ctl start ${OMBRA_WINEPREFIX})
add_test(NAME wineserver-stop COMMAND ${OMBRA_SCRIPTS}/wineserver-ctl stop ${OMBRA_WINEPREFIX})
set_tests_properties(wineserver-start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wineserver-stop PROPERTIES FIXTURES_CLEANUP wine)

# ombra_wine_test(NAME <test> COMMAND <target-or-program-or-script> [args...] [TIMEOUT s]
#                 [ENVIRONMENT var=value...] [PROPERTIES name value...])
# Registers a test that runs a Windows program under Wine in the tree's prefix;
# folders left out of a narrowed build (OMBRA_ONLY) register none.
function(ombra_wine_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(DEFINED OMBRA_FOLDER_SELECTED AND NOT OMBRA_FOLDER_SELECTED)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${T_NAME} PROPERTIES
    FIXTURES_REQUIRED wine
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "WINEPREFIX=${OMBRA_WINEPREFIX};${T_ENVIRONMENT}")
  if(T_PROPERTIES)
    set_tests_properties(${T_NAME} PROPERTIES ${T_PROPERTIES})
  endif()
endfunction()

# ombra_gtest(<target> SOURCES ... [LIBS ...] [TIMEOUT s] [ENVIRONMENT ...] [PROPERTIES ...])
# One GoogleTest program per module, run by CTest under Wine as one entry.
function(ombra_gtest target)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;PROPERTIES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE gmock gtest_main ${T_LIBS})
  # A program that dies under Wine (a second fault while handling a stack overflow) can end
  # with status 0 and its output cut short, so a pass needs GoogleTest's closing summary, and
  # any failed test fails the entry whatever the status.
  ombra_wine_test(NAME ${target} COMMAND ${target} TIMEOUT ${T_TIMEOUT} ENVIRONMENT ${T_ENVIRONMENT}
                  PROPERTIES
                    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
                    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
                    ${T_PROPERTIES})
endfunction()

# No module may need a mingw runtime DLL at run time.
add_test(NAME runtime-imports COMMAND ${OMBRA_SCRIPTS}/check-imports ${CMAKE_BINARY_DIR}/bin)
