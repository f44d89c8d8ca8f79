#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tavric::platform
{
    // An installed font file whose first face has a glyph for every
    // character of the text, best first for the language ("ja", "ko",
    // "zh-cn" or empty) as the system's font configuration ranks them; the
    // first one that usable accepts is returned. Only Linux asks (fontconfig:
    // JUCE there knows only the families of .ttf and .otf files, while most
    // East Asian faces come in collections); elsewhere none.
    juce::File findFontFileCovering (const juce::String& text, const juce::String& language,
                                     const std::function<bool (const juce::File&)>& usable);
}
