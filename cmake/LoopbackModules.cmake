# A second copy of the VST3 and CLAP modules whose notice server is one the
# host-level notification tests run on this machine (tests/host). Only the
# address differs: it is the same build setting, compiled into the copy's own
# notice-server library, which the linker takes before the shared code's.
#
# The address is fixed at build time, so the tests' server binds it: 127.0.0.1
# (tests reach no other address) and a port of the build folder's own, so that
# builds side by side on one machine do not meet. It lies below Linux's
# ephemeral range, where no outgoing connection takes it; should anything else
# hold it, the tests fail and name it.

string(SHA1 kelvane_loopback_hash "${CMAKE_CURRENT_BINARY_DIR}")
string(SUBSTRING "${kelvane_loopback_hash}" 0 4 kelvane_loopback_port)
math(EXPR kelvane_loopback_port "0x${kelvane_loopback_port} % 10000 + 20000")

set(KELVANE_LOOPBACK_NOTICE_HOST "127.0.0.1")
set(KELVANE_LOOPBACK_NOTICE_PORT "${kelvane_loopback_port}")
set(KELVANE_LOOPBACK_NOTICE_PATH "/n/")
set(KELVANE_LOOPBACK_GENERATED "${CMAKE_CURRENT_BINARY_DIR}/generated-loopback")
set(KELVANE_LOOPBACK_ARTEFACTS "${CMAKE_CURRENT_BINARY_DIR}/loopback")

function(kelvane_loopback_notice_header)
    set(KELVANE_NOTICE_SERVER "http://${KELVANE_LOOPBACK_NOTICE_HOST}:${KELVANE_LOOPBACK_NOTICE_PORT}${KELVANE_LOOPBACK_NOTICE_PATH}")
    configure_file(source/NoticeServer.h.in "${KELVANE_LOOPBACK_GENERATED}/NoticeServer.h" @ONLY)
endfunction()
kelvane_loopback_notice_header()

kelvane_notice_server_library(kelvane_loopback_notice_server OBJECT "${KELVANE_LOOPBACK_GENERATED}")

# The VST3 copy: the same sources as Kelvane_VST3, in a bundle of its own.
add_library(kelvane_loopback_VST3 MODULE ${KELVANE_VST3_MODULE_SOURCES})
target_include_directories(kelvane_loopback_VST3 PRIVATE formats/vst3 formats/vst3/include)
target_compile_definitions(kelvane_loopback_VST3 PRIVATE "kVstVersionString=\"VST 3.7.8\"")
target_link_libraries(kelvane_loopback_VST3 PRIVATE
    kelvane_loopback_notice_server kelvane_plugin_code juce::juce_audio_plugin_client_VST3)
target_link_options(kelvane_loopback_VST3 PRIVATE "-Wl,--no-undefined")
set_target_properties(kelvane_loopback_VST3 PROPERTIES
    OUTPUT_NAME "${KELVANE_PRODUCT_NAME}"
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${KELVANE_LOOPBACK_ARTEFACTS}/VST3/${KELVANE_PRODUCT_NAME}.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
kelvane_module_link_settings(kelvane_loopback_VST3 formats/vst3/exports.map)

# The CLAP copy.
add_library(kelvane_loopback_CLAP MODULE formats/clap/ClapEntry.cpp)
target_link_libraries(kelvane_loopback_CLAP PRIVATE kelvane_loopback_notice_server kelvane_clap)
set_target_properties(kelvane_loopback_CLAP PROPERTIES
    OUTPUT_NAME "${KELVANE_PRODUCT_NAME}"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${KELVANE_LOOPBACK_ARTEFACTS}/CLAP")
kelvane_module_link_settings(kelvane_loopback_CLAP formats/clap/exports.map)
