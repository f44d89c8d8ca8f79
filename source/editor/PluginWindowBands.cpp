// The plug-in window's mouse on the band field: the field takes what falls on
// its bars; the rest stays the window's.

#include "KelvanePluginWindow.h"

namespace kelvane
{
//==============================================================================
void KelvanePluginWindow::mouseMove (const juce::MouseEvent& event)
{
    bandField.mouseMove (event.getEventRelativeTo (this).getPosition());
}

void KelvanePluginWindow::mouseEnter (const juce::MouseEvent&)
{
    // Only the circuit view's value bubbles would hide here, and that view
    // is never shown.
}

void KelvanePluginWindow::mouseDown (const juce::MouseEvent& event)
{
    if (bandField.mouseDown (event.getEventRelativeTo (this).getPosition()))
        return;

    // A click anywhere else ends value editing.
    for (auto* knob : lockableKnobs)
        if (! knob->isInlineEditing() && knob->findEditValueBubble() != nullptr)
            knob->scheduleEditBubbleHide();
}

void KelvanePluginWindow::mouseDrag (const juce::MouseEvent& event)
{
    bandField.mouseDrag (event.getEventRelativeTo (this).getPosition());
}

void KelvanePluginWindow::mouseUp (const juce::MouseEvent&)
{
    bandField.mouseUp();
}

void KelvanePluginWindow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! bandField.mouseWheelMove (event, wheel, event.getEventRelativeTo (this).getPosition()))
        Component::mouseWheelMove (event, wheel);
}

//==============================================================================
juce::Rectangle<int> KelvanePluginWindow::bandArea() const
{
    return bandField.area();
}

int KelvanePluginWindow::bandIndexAt (int x) const
{
    return bandField.bandIndexAt (x);
}

void KelvanePluginWindow::showBandInfo (int band)
{
    bandField.showBandInfo (band);
}

void KelvanePluginWindow::dimPanBands (int parity)
{
    bandField.dimPanBands (parity);
}
}
