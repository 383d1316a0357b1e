# The interface target that carries the language level and warnings, and the
# helpers that declare one library per subsystem folder and one test program
# per test folder.

add_library(tulk_options INTERFACE)
target_compile_features(tulk_options INTERFACE cxx_std_20)
target_compile_options(tulk_options INTERFACE -Wall -Wextra -Wshadow -Wsign-conversion)
# Warnings as errors: off for people building a release, on in CI (.ci/run).
option(TULK_WERROR "Treat compiler warnings as errors" OFF)
if(TULK_WERROR)
    target_compile_options(tulk_options INTERFACE -Werror)
endif()
target_include_directories(tulk_options INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(tulk_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)

# mold links the hundred-odd programs of a build several times faster than
# the system's default linker.
find_program(TULK_MOLD mold)
if(TULK_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Sanitizer builds (.ci/run): "address,undefined" or "thread". Every finding
# stops the program, so that a test with one fails.
set(TULK_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...), empty for none")
if(TULK_SANITIZE)
    add_compile_options(-fsanitize=${TULK_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TULK_SANITIZE})
    if(TULK_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Crypto++'s singletons use a fence that TSan does not model; GCC says
        # so for every includer, which TULK_WERROR would make fatal.
        add_compile_options(-Wno-tsan)
    endif()
endif()

# Invariant checks (core/runtime/Check.h): on unless a packager turns them off.
option(TULK_CHECKS "Compile the run-time invariant checks (TULK_CHECK)" ON)
if(TULK_CHECKS)
    target_compile_definitions(tulk_options INTERFACE TULK_CHECKS=1)
else()
    target_compile_definitions(tulk_options INTERFACE TULK_CHECKS=0)
endif()

# Most of a file's compile time goes into the standard and Qt headers it
# includes, parsed again for every file. Compiled a few files at a time, a
# target parses them once a batch: a cold build takes about a third of the
# processor time. The batches include their files by paths from the source
# root, so that they are the same in every clone and the compiler cache
# serves one clone's objects to another. A file keeps its own names in an
# anonymous namespace only as far as its batch goes: names that two files
# of a target both define there must differ.
option(TULK_UNITY "Compile the files of each library and test program in batches" ON)
set(TULK_UNITY_BATCH 8 CACHE STRING "Files a batch of a unity build compiles together")

# tulk_unity(<target>)
# Puts the target's own .cpp files (those of the source tree) into batches.
function(tulk_unity target)
    if(NOT TULK_UNITY)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(own "")
    set(kept "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        if(NOT source MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./" OR path MATCHES "^${PROJECT_BINARY_DIR}/")
            list(APPEND kept "${source}")
            continue()
        endif()
        list(APPEND own "${relative}")
    endforeach()
    list(LENGTH own count)
    if(count LESS 2)
        return()
    endif()
    list(SORT own)
    set(batch 0)
    set(content "")
    set(inBatch 0)
    set(batches "")
    foreach(relative IN LISTS own)
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR inBatch "${inBatch} + 1")
        if(inBatch EQUAL TULK_UNITY_BATCH)
            set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${batch}.cpp")
            file(CONFIGURE OUTPUT "${file}" CONTENT "${content}")
            list(APPEND batches "${file}")
            math(EXPR batch "${batch} + 1")
            set(content "")
            set(inBatch 0)
        endif()
    endforeach()
    if(inBatch GREATER 0)
        set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${batch}.cpp")
        file(CONFIGURE OUTPUT "${file}" CONTENT "${content}")
        list(APPEND batches "${file}")
    endif()
    # The batched files leave the target's own list only: another target of
    # the folder (a helper program) may still compile one of them itself.
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
    # A class of a .cpp file may hold a type of the file's anonymous
    # namespace; GCC takes an included .cpp for a header and warns of it.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# tulk_add_library(<target> [SUBDIRS <folders>...] [LIBS <deps>...])
# A static library of every .cpp of the calling folder and of the named
# sub-folders (a subsystem split by concern); other sub-folders, such as
# windows/, are targets of their own.
function(tulk_add_library target)
    cmake_parse_arguments(ARG "" "" "SUBDIRS;LIBS" ${ARGN})
    set(folders "${CMAKE_CURRENT_SOURCE_DIR}")
    foreach(sub IN LISTS ARG_SUBDIRS)
        list(APPEND folders "${CMAKE_CURRENT_SOURCE_DIR}/${sub}")
    endforeach()
    set(sources "")
    set(headers "")
    foreach(folder IN LISTS folders)
        file(GLOB folder_sources CONFIGURE_DEPENDS "${folder}/*.cpp")
        file(GLOB folder_headers CONFIGURE_DEPENDS "${folder}/*.h")
        list(APPEND sources ${folder_sources})
        list(APPEND headers ${folder_headers})
    endforeach()
    if(NOT sources)
        # A folder that holds headers only so far.
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE tulk_options ${ARG_LIBS})
        return()
    endif()
    add_library(${target} STATIC ${sources} ${headers})
    target_link_libraries(${target} PUBLIC tulk_options ${ARG_LIBS})
    tulk_moc_if_needed(${target} ${sources} ${headers})
    tulk_unity(${target})
endfunction()

# tulk_moc_if_needed(<target> <files>...)
# Turns AUTOMOC on for <target> only when one of <files> declares a Q_OBJECT
# class: moc scans every source of a target it runs on, which costs build time
# on the many targets that have no Qt windows. Files are read at configure
# time: after adding Q_OBJECT to an existing file, run cmake again.
function(tulk_moc_if_needed target)
    foreach(file IN LISTS ARGN)
        file(STRINGS "${file}" qobject REGEX "Q_OBJECT" LIMIT_COUNT 1)
        if(qobject)
            set_target_properties(${target} PROPERTIES AUTOMOC ON)
            return()
        endif()
    endforeach()
endfunction()

# tulk_add_tests(<name> [SLOW] [LIBS <deps>...])
# One GoogleTest program <name>_tests of every .cpp of the calling folder.
# SLOW: the program holds a test of a minute or more; ctest starts its tests
# first, so that a run in a new build (no timings kept yet) does not end
# waiting on one long test alone.
function(tulk_add_tests name)
    cmake_parse_arguments(ARG "SLOW" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_executable(${name}_tests ${sources} ${headers})
    target_link_libraries(${name}_tests PRIVATE tulk_options tulk_test_support
        ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    tulk_moc_if_needed(${name}_tests ${sources} ${headers})
    tulk_unity(${name}_tests)
    # Test code is optimised less than the code it tests (-O1 instead of -O2
    # in the optimised builds): most of a test file's compile time goes into
    # optimising GoogleTest's macros, and the tests run in seconds either way.
    set(TULK_TEST_OPTIMIZE $<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>>:-O1>
        # Line tables are all a failing test's backtrace needs; full debug
        # information makes a test file take half as long again to compile.
        $<$<OR:$<CONFIG:Debug>,$<CONFIG:RelWithDebInfo>>:-g1>)
    # GoogleTest's headers dominate the compile time of every test file; where
    # there is no ccache, all test programs share one precompiled header. It
    # serves only code built with the same flags, and Qt asks its users for
    # -fPIC, so every test program is built with -fPIC. With ccache the header
    # costs more than it saves: ccache hashes its 120 MB again for every test
    # file, also when the file is in the cache, which takes seconds a file.
    if(NOT TULK_CCACHE_LAUNCHER AND NOT TARGET tulk_test_pch)
        file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/tulk_test_pch.cpp" CONTENT "int main() { return 0; }\n")
        add_executable(tulk_test_pch "${PROJECT_BINARY_DIR}/tulk_test_pch.cpp")
        target_link_libraries(tulk_test_pch PRIVATE tulk_options GTest::gmock)
        target_compile_options(tulk_test_pch PRIVATE -fPIC ${TULK_TEST_OPTIMIZE})
        target_precompile_headers(tulk_test_pch PRIVATE
            <gtest/gtest.h> <gmock/gmock.h>
            <atomic> <chrono> <filesystem> <fstream> <memory> <string> <thread> <vector>)
    endif()
    if(TARGET tulk_test_pch)
        target_precompile_headers(${name}_tests REUSE_FROM tulk_test_pch)
    endif()
    # GCC 12 loses the system-header mark of code that comes from a
    # precompiled header and then reports false bounds warnings inside
    # libstdc++'s std::string; the sanitizer builds check the tests' bounds.
    target_compile_options(${name}_tests PRIVATE -fPIC ${TULK_TEST_OPTIMIZE}
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
    set(cost 0)
    if(ARG_SLOW)
        set(cost 1000)
    endif()
    gtest_discover_tests(${name}_tests
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name}_tests COST ${cost})
endfunction()

# tulk_build_path(<name> <path>)
# A path of this build (a helper program, a module folder, the fuzz seeds) that
# the tests look up at run time with tulk::test::BuildPath("<name>"). Given to
# the compiler as a definition it would differ from checkout to checkout, and
# the compiler cache would miss every file of the program in a new clone.
function(tulk_build_path name path)
    get_property(names GLOBAL PROPERTY TULK_BUILD_PATH_NAMES)
    if(name IN_LIST names)
        get_property(known GLOBAL PROPERTY TULK_BUILD_PATH_${name})
        if(NOT known STREQUAL path)
            message(FATAL_ERROR "build path ${name} is both ${known} and ${path}")
        endif()
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY TULK_BUILD_PATH_NAMES ${name})
    set_property(GLOBAL PROPERTY TULK_BUILD_PATH_${name} "${path}")
endfunction()

# Writes the table of every tulk_build_path into the test support library;
# called once, after the last folder that gives one.
function(tulk_write_build_paths)
    get_property(names GLOBAL PROPERTY TULK_BUILD_PATH_NAMES)
    set(rows "")
    foreach(name IN LISTS names)
        get_property(path GLOBAL PROPERTY TULK_BUILD_PATH_${name})
        string(APPEND rows "    {\"${name}\", \"${path}\"},\n")
    endforeach()
    set(table "${PROJECT_BINARY_DIR}/tests/support/BuildPathTable.cpp")
    file(GENERATE OUTPUT "${table}" CONTENT "// Written by CMake: the paths of this build.
#include \"tests/support/BuildPaths.h\"

namespace tulk::test {
const BuildPathRow kBuildPathTable[] = {
${rows}    {nullptr, nullptr},
};
} // namespace tulk::test
")
    if(TARGET tulk_test_support)
        target_sources(tulk_test_support PRIVATE "${table}")
    endif()
endfunction()
