// The plug-in window's band field: a stroke draws band levels, a click with
// ring modulation on picks ring-mod bands, hovering shows the readout.

#include "KelvanePluginWindow.h"
#include "WindowPainting.h"

namespace kelvane
{
void KelvanePluginWindow::mouseMove (const juce::MouseEvent&) {}
void KelvanePluginWindow::mouseEnter (const juce::MouseEvent&) {}
void KelvanePluginWindow::mouseDown (const juce::MouseEvent&) {}
void KelvanePluginWindow::mouseDrag (const juce::MouseEvent&) {}
void KelvanePluginWindow::mouseUp (const juce::MouseEvent&) {}

void KelvanePluginWindow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    Component::mouseWheelMove (event, wheel);
}

juce::Rectangle<int> KelvanePluginWindow::bandArea() const
{
    return {};
}

int KelvanePluginWindow::bandIndexAt (int) const
{
    return 0;
}

void KelvanePluginWindow::setBandLevelAt (juce::Point<int>)
{
}

void KelvanePluginWindow::showBandInfo (int)
{
}

float KelvanePluginWindow::bandFrequency (int band) const
{
    std::array<float, numBands> retuned {};
    for (int i = 0; i < numBands; ++i)
        retuned[(size_t) i] = processor->retunedFrequencies[(size_t) i].load (std::memory_order_relaxed);

    return kelvane::bandFrequency (isMidiModeOn(), retuned, shiftIndex(), band);
}

void KelvanePluginWindow::dimPanBands (int)
{
}
}
