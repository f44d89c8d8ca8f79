#pragma once

#include <juce_core/juce_core.h>

namespace tavric
{
    // Writes the bytes beside the file under a hidden name that is no preset or
    // settings file, checks that all of them arrived, and only then swaps the
    // new file in (one rename). Whatever fails on the way, the old file stays
    // as it was and nothing is left beside it. True when the file now holds
    // exactly these bytes.
    bool replaceFileWithData (const juce::File& file, const void* data, size_t numBytes);
    bool replaceFileWithText (const juce::File& file, const juce::String& text);

    // True when the file holds exactly these bytes.
    bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes);
}
