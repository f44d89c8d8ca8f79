# Sanitizers for every file, and libFuzzer's coverage for the fuzz build.

if(KELVANE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KELVANE_BUILD_FUZZERS needs Clang and its libFuzzer; configure with "
                            "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()

    # Fuzzing without sanitizers finds only crashes.
    if(NOT KELVANE_SANITIZE)
        set(KELVANE_SANITIZE "address,undefined" CACHE STRING "Sanitizers to build with" FORCE)
    endif()

    # Coverage for everything the fuzz targets reach, JUCE included.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(KELVANE_SANITIZE)
    add_compile_options(-fsanitize=${KELVANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KELVANE_SANITIZE})
endif()

# JUCE's own module files are built without the address and undefined-behaviour
# checks, and unoptimised: they are not our code, checking them would double
# the sanitizer build, and optimising them took as long as all our files (the
# tests run about as fast either way). Every file of ours keeps the checks.
# ThreadSanitizer must see all code. KELVANE_UNOPTIMISED_JUCE does the same for
# a test build that checks how a compiler optimises our code (CI's Clang
# Release build of the unit tests). Called where the shared code is made.
function(kelvane_juce_module_options)
    if((KELVANE_SANITIZE AND NOT KELVANE_SANITIZE MATCHES "thread") OR KELVANE_UNOPTIMISED_JUCE)
        set(juce_module_options -O0)
        if(KELVANE_SANITIZE)
            set(juce_module_options -fno-sanitize=${KELVANE_SANITIZE} -O0)
        endif()
        foreach(module juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
                       juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
                       juce_audio_utils juce_dsp juce_opengl)
            get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
            if(module_sources)
                set_property(SOURCE ${module_sources} APPEND PROPERTY COMPILE_OPTIONS ${juce_module_options})
            endif()
        endforeach()
    endif()
endfunction()
