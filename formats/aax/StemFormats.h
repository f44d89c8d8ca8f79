#pragma once

#include "AaxInterfaces.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kelvane::aax
{
// An AAX stem format and the channel set it stands for.
struct StemFormat
{
    AAX_EStemFormat format;
    juce::AudioChannelSet channels;
};

// Every stem format a component may have, in the order components are offered
// to the processor (the order of JUCE's AAX wrapper).
const std::vector<StemFormat>& stemFormats();

// Whether the host takes the stem format. Hosts that answer per format
// (support level ByProperty) are taken at their word for the formats they
// list. Otherwise, and for formats they leave out, JUCE's rule holds: the
// formats up to 7.1 DTS (index 12) are taken, the newer ones are not.
bool hostSupportsStemFormat (AAX_EStemFormat format, const AAX_IFeatureInfo* stemFormatSupport);
}
