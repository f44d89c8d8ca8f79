#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tavric
{
    using ValueToTextFunction = std::function<juce::String (float value, float normalisedValue, int maximumLength)>;
    using TextToValueFunction = std::function<float (const juce::String& text)>;

    // The range kinds of the float parameter; each picks a range, a mapping and
    // a pair of text functions.
    namespace RangeKind
    {
        enum : int
        {
            percent = 0,
            bipolarPercent = 1,
            gain = 2,
            logGain = 3,
            frequency = 4,
            quarticFrequency = 5,
            signedLinear = 6,
            quadratic = 7,
            panCenter = 8,
            panDash = 9,
            stereoWidth = 10,
            signedSteps = 11,
            negativeSteps = 12
        };
    }

    struct TextFunctions
    {
        ValueToTextFunction valueToText;
        TextToValueFunction textToValue;
    };

    // The text pair of a range kind; both empty for a kind outside 0..12.
    TextFunctions getRangeKindTexts (int rangeKind);

    // Trip Speed: a note division when synced, a rate in Hz or kHz when free.
    juce::String syncRateValueToText (float normalisedValue, bool synced);
    float syncRateTextToValue (const juce::String& text, bool synced);
}
