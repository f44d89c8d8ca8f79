#pragma once

// Names in scripts the embedded Open Sans cannot draw, and the check that a
// text was drawn as letters rather than the embedded face's boxes.

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane::testing
{
    // Two different names per script: drawn as boxes they look alike.
    struct EastAsianNamePair
    {
        const char* language;
        juce::String first, second;
    };

    inline std::vector<EastAsianNamePair> eastAsianNames()
    {
        return {
            { "Japanese", juce::String::fromUTF8 ("\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9"),    // beesu
                          juce::String::fromUTF8 ("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88") },  // tesuto
            { "Chinese", juce::String::fromUTF8 ("\xe4\xbd\x8e\xe9\x9f\xb3\xe9\xbc\x93"),     // bass drum
                         juce::String::fromUTF8 ("\xe5\x90\x88\xe6\x88\x90\xe5\x99\xa8") },   // synthesiser
            { "Korean", juce::String::fromUTF8 ("\xeb\xb2\xa0\xec\x9d\xb4\xec\x8a\xa4"),      // beiseu
                        juce::String::fromUTF8 ("\xeb\x93\x9c\xeb\x9f\xbc\xec\x95\xa4") },    // deureom
        };
    }

    // Both pictures hold text, and different letters drew different shapes.
    inline ::testing::AssertionResult drawnAsGlyphs (const juce::Image& first, const juce::Image& second, juce::Colour background)
    {
        if (countInk (first, background) < 20 || countInk (second, background) < 20)
            return ::testing::AssertionFailure() << "no text drawn";

        if (imagesMatch (first, second, 24))
            return ::testing::AssertionFailure() << "different letters drew the same shapes: boxes";

        return ::testing::AssertionSuccess();
    }
}
