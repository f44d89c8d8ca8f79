#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavric
{
    // The one way the product reads XML that comes from outside: host state,
    // presets, the clipboard, settings and cache files. Refuses document type
    // and entity declarations (no entity expansion), oversized texts, broken
    // tag structure and absurdly deep nesting; anything refused or malformed
    // gives nullptr.
    struct SafeXmlReader
    {
        static constexpr size_t maximumBytes = 4 * 1024 * 1024;
        static constexpr int maximumDepth = 256;

        static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
        static std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);
        static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

        // The checks alone, for callers that want to know why.
        static bool isAcceptable (const char* utf8, size_t numBytes);
    };
}
