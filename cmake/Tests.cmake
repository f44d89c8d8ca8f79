# Tests, benchmarks and fuzz targets.

# Tests and benchmarks both measure the engine against its scalar model.
if(KELVANE_BUILD_TESTS OR (KELVANE_BUILD_BENCHMARKS AND NOT WIN32))
    add_subdirectory(tests/reference)
endif()

if(KELVANE_BUILD_TESTS)
    enable_testing()

    # Built for Windows, the tests that run under Wine.
    if(WIN32)
        add_subdirectory(tests/windows)
    else()
        include(cmake/LoopbackModules.cmake)
        add_subdirectory(tests)
    endif()
endif()

if(KELVANE_BUILD_BENCHMARKS AND NOT WIN32)
    add_subdirectory(bench)
endif()

if(KELVANE_BUILD_FUZZERS)
    add_subdirectory(tests/fuzz)
endif()
