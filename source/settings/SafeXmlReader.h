#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavric
{
    // The one way the product reads XML that comes from outside: host state,
    // presets, the clipboard, settings and cache files.
    //
    // JUCE's parser is lenient and has traps: it expands entities, accepts
    // broken tag structure, recurses once per nesting level, loops forever on
    // a processing instruction followed by text inside an element, interns
    // every name in a global sorted pool, and decodes invalid UTF-8 into names
    // it then writes back differently. So the text is first checked against a
    // strict, small subset of XML that JUCE reads in full and writes back into
    // the same subset; anything else gives nullptr.
    struct SafeXmlReader
    {
        static constexpr size_t maximumBytes = 4 * 1024 * 1024;
        static constexpr int maximumDepth = 256;

        // Far above what the product writes (about 80 attributes and names).
        static constexpr int maximumAttributesPerElement = 4096;
        static constexpr int maximumDistinctNames = 4096;

        static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
        static std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);
        static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

        // The checks alone, on text without a byte order mark, for callers
        // and tests that want to know why.
        static bool isAcceptable (const char* utf8, size_t numBytes);
    };
}
