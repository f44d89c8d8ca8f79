#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace kelvane { class Kelvane; }

// libFuzzer's entry points, which every target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace kelvane::fuzzing
{
    // Moves HOME (and the XDG folders below it) to a fresh temporary folder
    // that is removed at exit, and points any proxy setting at a closed local
    // port. Call first thing in LLVMFuzzerInitialize, before JUCE looks at HOME.
    void useFreshHome();

    // Starts JUCE's message manager once for the whole process.
    void initialiseJuce();

    // One processor for the whole run, made at the first call (after the two above).
    kelvane::Kelvane& processor();

    juce::String asText (const uint8_t* data, size_t size);
    void writeFile (const juce::File& file, const uint8_t* data, size_t size);

    // Element names and attributes, recursively, as the product reads them.
    bool sameElements (const juce::XmlElement& a, const juce::XmlElement& b);

    // Stops the run with a message when an expectation fails.
    void require (bool condition, const char* what);
}
