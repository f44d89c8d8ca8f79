# JUCE's VST3 client, as the module compiles it: Debian's file with its
# setState reading the host's stream through our own code
# (formats/vst3/Vst3ComponentState.h). JUCE 7.0.5 trusts the lengths and
# offsets inside a state and loses the bytes of streams that arrive in
# pieces; a damaged project would crash the host.
#
# kelvane_vst3_client_source (client_source result_variable): writes the
# changed copy into the build tree and names it. Each change must find its
# place in JUCE's file exactly once, or the configuration stops: a JUCE whose
# file differs needs this looked at again.

function(kelvane_vst3_replace_once text_variable from to)
    string(FIND "${${text_variable}}" "${from}" first)
    string(FIND "${${text_variable}}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "JUCE's VST3 client does not hold this passage exactly once:\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" changed "${${text_variable}}")
    set(${text_variable} "${changed}" PARENT_SCOPE)
endfunction()

function(kelvane_vst3_client_source client_source result_variable)
    get_filename_component(client_folder "${client_source}" DIRECTORY)
    set(wrapper "${client_folder}/VST3/juce_VST3_Wrapper.cpp")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")
    file(READ "${wrapper}" text)

    kelvane_vst3_replace_once(text
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n#include \"Vst3ComponentState.h\"\n")

    kelvane_vst3_replace_once(text [=[
        if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
        {
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
        }

        return kResultFalse;
]=] [=[
        if (state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return kResultFalse;

        std::vector<char> stateBytes;

        if (! kelvane::vst3::readWholeStream (*state, stateBytes, getHostType().isWavelab()))
            return kResultFalse;

        // Adobe Audition CS6 hack to avoid trying to use corrupted streams:
        if (getHostType().isAdobeAudition() && stateBytes.size() >= 5 && memcmp (stateBytes.data(), "VC2!E", 5) == 0)
            return kResultFalse;

        const auto decoded = kelvane::vst3::decodeComponentState (stateBytes.data(), stateBytes.size());

        if (! decoded.has_value())
            return kResultFalse;

        bool unusedState = false;
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        const ScopedValueSetter<bool> scope (flagToSet, true);

        if (! kelvane::vst3::restoreProcessorState (*pluginInstance, decoded->processorState, decoded->processorStateSize))
            return kResultFalse;

        if (decoded->privateData != nullptr && decoded->privateDataSize <= (size_t) std::numeric_limits<int>::max())
            setJucePrivateStateInformation (decoded->privateData, (int) decoded->privateDataSize);

        return kResultTrue;
]=])

    # JUCE's instance objects start and end JUCE under the module's lock for
    # its count (formats/vst3/Vst3InstanceLock.h): the count is a plain
    # integer, and hosts make and destroy instances on several threads at once.
    kelvane_vst3_replace_once(text
        "#include \"Vst3ComponentState.h\"\n"
        "#include \"Vst3ComponentState.h\"\n#include \"Vst3InstanceLock.h\"\n")
    string(REGEX MATCHALL "ScopedJuceInitialiser_GUI libraryInitialiser" initialisers "${text}")
    list(LENGTH initialisers count)
    if(NOT count EQUAL 3)
        message(FATAL_ERROR "JUCE's VST3 client does not hold its three library initialisers")
    endif()
    string(REPLACE "ScopedJuceInitialiser_GUI libraryInitialiser"
                   "kelvane::vst3::LockedJuceInitialiser libraryInitialiser" text "${text}")

    # Written only when it changes, so a new configuration rebuilds nothing.
    set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/vst3-client/juce_VST3_Wrapper.cpp")
    file(WRITE "${output}.new" "${text}")
    file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
    file(REMOVE "${output}.new")

    # The file's own includes are relative to JUCE's folder.
    set_source_files_properties("${output}" PROPERTIES INCLUDE_DIRECTORIES "${client_folder}/VST3")
    set(${result_variable} "${output}" PARENT_SCOPE)
endfunction()
