# The interface target that carries the language level and warnings, and the
# helpers that declare one library per subsystem folder and one test program
# per test folder.

add_library(tulk_options INTERFACE)
target_compile_features(tulk_options INTERFACE cxx_std_20)
target_compile_options(tulk_options INTERFACE -Wall -Wextra)
target_include_directories(tulk_options INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(tulk_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)

# Invariant checks (core/Check.h): on unless a packager turns them off.
option(TULK_CHECKS "Compile the run-time invariant checks (TULK_CHECK)" ON)
if(TULK_CHECKS)
    target_compile_definitions(tulk_options INTERFACE TULK_CHECKS=1)
else()
    target_compile_definitions(tulk_options INTERFACE TULK_CHECKS=0)
endif()

# tulk_add_library(<target> [LIBS <deps>...])
# A static library of every .cpp of the calling folder (not of its subfolders).
function(tulk_add_library target)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        # A folder that holds headers only so far.
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE tulk_options ${ARG_LIBS})
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_library(${target} STATIC ${sources} ${headers})
    target_link_libraries(${target} PUBLIC tulk_options ${ARG_LIBS})
endfunction()

# tulk_add_tests(<name> [LIBS <deps>...])
# One GoogleTest program <name>_tests of every .cpp of the calling folder.
function(tulk_add_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE tulk_options tulk_test_support
        ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
