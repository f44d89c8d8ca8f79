# The format modules: VST3 (JUCE's client and our own entry), CLAP (our own
# wrapper on the public CLAP headers) and the AAX effect description.

# kelvane_module_link_settings (module exports_map): what every plug-in module
# links with. On Linux the version script leaves only the entry points hosts
# look for; Windows Release modules are stripped. Clang leaves the sanitizer
# runtime to the program that loads the module, and JUCE links modules with
# --no-undefined, which a sanitizer build relaxes again.
function(kelvane_module_link_settings module exports_map)
    if(KELVANE_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_link_options(${module} PRIVATE "-Wl,-z,undefs")
    endif()

    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(exports "${PROJECT_SOURCE_DIR}/${exports_map}")
        target_link_options(${module} PRIVATE "-Wl,--version-script=${exports}")
        set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS "${exports}")
    elseif(WIN32)
        target_link_options(${module} PRIVATE $<$<CONFIG:Release>:-s>)
    endif()
endfunction()

# ---------------------------------------------------------------------------
# The VST3 module: JUCE's client, entered through our own GetPluginFactory,
# which appends the plug-in compatibility class to JUCE's two classes.
# The VST2-compatible class IDs and state header need the VST2 bank layout,
# which we declare ourselves (formats/vst3/include).
# ---------------------------------------------------------------------------
get_target_property(KELVANE_VST3_CLIENT_SOURCES juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER KELVANE_VST3_CLIENT_SOURCES INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
if(NOT KELVANE_VST3_CLIENT_SOURCES)
    message(FATAL_ERROR "JUCE's VST3 client source was not found")
endif()
# JUCE's file itself is left out; our changed copy is compiled in its place.
include(cmake/Vst3Client.cmake)
kelvane_vst3_client_source(${KELVANE_VST3_CLIENT_SOURCES} KELVANE_VST3_CLIENT)
set_source_files_properties(${KELVANE_VST3_CLIENT_SOURCES} PROPERTIES HEADER_FILE_ONLY TRUE)

# Everything a VST3 module of ours compiles besides the plug-in's code.
set(KELVANE_VST3_MODULE_SOURCES
    formats/vst3/Vst3Factory.cpp
    ${KELVANE_VST3_CLIENT}
    formats/vst3/Vst3ComponentState.cpp
    formats/vst3/Vst3StateRestore.cpp)

target_sources(Kelvane_VST3 PRIVATE ${KELVANE_VST3_MODULE_SOURCES})
target_include_directories(Kelvane_VST3 PRIVATE formats/vst3 formats/vst3/include)
target_link_libraries(Kelvane_VST3 PRIVATE kelvane_plugin_code)
# The SDK copy JUCE 7.0.5 carries reports itself as 3.7.2; the product reports 3.7.8.
target_compile_definitions(Kelvane_VST3 PRIVATE "kVstVersionString=\"VST 3.7.8\"")
# Only Kelvane_VST3 compiles this file. Keep the name in step with Vst3Factory.cpp.
set_source_files_properties(${KELVANE_VST3_CLIENT} PROPERTIES
    COMPILE_DEFINITIONS GetPluginFactory=juceGetPluginFactory)

# Hosts need only the entry points; JUCE's renamed VST3 entry stays inside.
kelvane_module_link_settings(Kelvane_VST3 formats/vst3/exports.map)

if(WIN32)
    # A DLL exports what its code marks for export, so JUCE's renamed entry is
    # compiled without the mark (InitDll and ExitDll keep theirs).
    set_property(SOURCE ${KELVANE_VST3_CLIENT} APPEND PROPERTY COMPILE_OPTIONS
        -include "${CMAKE_CURRENT_SOURCE_DIR}/formats/vst3/UnexportedJuceEntry.h")
endif()

# ---------------------------------------------------------------------------
# The AAX effect description. There is no AAX SDK here, so no AAX module: this
# library describes the effect through our own stand-in of the SDK's
# description interfaces (formats/aax/AaxInterfaces.h), for the tests. A build
# with the SDK (juce_set_aax_sdk_path, AAX in FORMATS) leaves it out: JUCE's
# AAX wrapper describes the effect from the same identity values.
# ---------------------------------------------------------------------------
add_library(kelvane_aax_description STATIC
    formats/aax/StemFormats.cpp
    formats/aax/EffectDescription.cpp)
target_include_directories(kelvane_aax_description PUBLIC formats/aax)
target_compile_options(kelvane_aax_description PRIVATE -Wshadow)
target_link_libraries(kelvane_aax_description PRIVATE kelvane_warnings)
target_link_libraries(kelvane_aax_description PUBLIC kelvane_plugin_code)

# ---------------------------------------------------------------------------
# The CLAP module: our own wrapper on the official CLAP headers around the
# same code. The wrapper is a library of its own so that unit tests can reach
# it; the module adds only the entry.
# ---------------------------------------------------------------------------
add_library(kelvane_clap STATIC
    formats/clap/ClapEditorWindow.cpp
    formats/clap/ClapEvents.cpp
    formats/clap/ClapJuceWrapper.cpp
    formats/clap/ClapMessageLoop.cpp
    formats/clap/ClapParameters.cpp
    formats/clap/ClapStreams.cpp)
target_include_directories(kelvane_clap PUBLIC formats/clap)
target_include_directories(kelvane_clap SYSTEM PUBLIC "${CLAP_INCLUDE_DIR}")
target_link_libraries(kelvane_clap PRIVATE kelvane_warnings)
target_link_libraries(kelvane_clap PUBLIC kelvane_plugin_code)

add_library(Kelvane_CLAP MODULE formats/clap/ClapEntry.cpp)
target_link_libraries(Kelvane_CLAP PRIVATE kelvane_clap)
# Hosts look for "Kelvane.clap"; no "lib" in front.
set_target_properties(Kelvane_CLAP PROPERTIES
    OUTPUT_NAME "${KELVANE_PRODUCT_NAME}"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/Kelvane_artefacts/$<CONFIG>/CLAP")

kelvane_module_link_settings(Kelvane_CLAP formats/clap/exports.map)
