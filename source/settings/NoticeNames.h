#pragma once

#include <juce_core/juce_core.h>

namespace tavric::notice
{
    // The fixed names of the maker's notice document, kept scrambled in the
    // binary and unscrambled on first use.

    // The root element, compared ignoring case.
    const juce::String& rootName();

    // The notice's version and id attributes, matched exactly.
    const juce::String& versionAttribute();
    const juce::String& idAttribute();

    // In an id: the notice is new to the user (matched exactly) ...
    const juce::String& newMarker();

    // ... and which icon its entry shows (matched ignoring case).
    const juce::String& downloadIconMarker();
    const juce::String& faceIconMarker();
}
