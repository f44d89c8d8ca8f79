#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace tavric
{
    // Numbers read from outside text (files, host state, typed values).
    // The grammar is that of juce::String::getDoubleValue and getIntValue, but
    // nothing here can overflow: JUCE's readers keep the exponent and the
    // digits in plain ints. The locale plays no part.

    // Leading spaces, a sign, digits with one decimal point, an exponent;
    // "inf" and "nan" in any letter case; reading stops at anything else and
    // no number at all gives 0. A magnitude beyond double gives +-infinity, one
    // below the smallest subnormal gives 0.
    double readLeadingDouble (std::string_view utf8);
    double readLeadingDouble (const juce::String& text);

    // Leading spaces, an optional '-', decimal digits; no number gives 0.
    // Values beyond int clamp to its ends.
    int readLeadingInt (std::string_view utf8);
    int readLeadingInt (const juce::String& text);

    // The attribute read as above, or the fallback when the element lacks it.
    double readDoubleAttribute (const juce::XmlElement& element, const juce::String& name, double fallback);
    int readIntAttribute (const juce::XmlElement& element, const juce::String& name, int fallback);
}
