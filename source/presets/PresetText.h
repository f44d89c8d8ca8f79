#pragma once

#include "ground/TextOrder.h"

#include <juce_core/juce_core.h>

namespace tavric
{
    // Names the browser shows as rows; never folder names on disk.
    namespace presetNames
    {
        inline const char* const allPresets = "All Presets";
        inline const char* const favorites = "Favorites";
        inline const char* const allCategories = "All Categories";
        inline const char* const factory = "Factory";

        // Lower case, without the dot; compared ignoring case.
        inline const char* const presetExtension = "qzp";
        inline const char* const presetPattern = "*.qzp";
    }

    // "All Presets" and "Favorites": rows of the bank list with no folder of their own.
    inline bool isPseudoBank (const juce::String& bank)
    {
        return bank == presetNames::allPresets || bank == presetNames::favorites;
    }

    bool hasPresetExtension (const juce::String& path);

    // Characters XML cannot carry (most control characters, U+FFFE, U+FFFF).
    // JUCE writes them as references that no XML reader, ours included,
    // accepts: a file holding one would no longer load.
    bool holdsOnlyXmlCharacters (const juce::String& text) noexcept;
    juce::String withXmlCharactersOnly (const juce::String& text);
}
