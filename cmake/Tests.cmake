# Tests, benchmarks and fuzz targets.

# What tests, benchmarks and fuzz targets share, the engine's scalar model
# among it.
if(KELVANE_BUILD_TESTS OR KELVANE_BUILD_FUZZERS OR (KELVANE_BUILD_BENCHMARKS AND NOT WIN32))
    add_subdirectory(harness)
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
