#include "WindowPainting.h"

#include "processor/engine/BandFilterEngine.h"

// Stand-in until the window's real painting lands: the background only.
namespace kelvane
{
void paintWindow (juce::Graphics& g, const WindowPaintInputs& inputs)
{
    g.fillAll (inputs.colours.background);
}

void paintWindowOverChildren (juce::Graphics&, juce::Image&, bool, float, juce::Colour, int, int)
{
}

float bandFrequency (bool midiMode, const std::array<float, 48>& retuned, int shiftIndexOrMinus1, int band)
{
    if (midiMode)
    {
        const auto retunedFrequency = band >= 0 && band < 48 ? retuned[(size_t) band] : 0.0f;
        return retunedFrequency > 0.0f ? retunedFrequency : bandIndexToFrequency (band);
    }

    return shiftedBandFrequency (band, shiftIndexOrMinus1 < 0 ? 0 : shiftIndexOrMinus1 - 1);
}
}
